// What a voice tells of each start (began, could not be read, ended) and when, on the device's
// frame clock; the per-voice gain and end point; the meters' view of an output; a segue, where
// the next file begins at a frame of the playing one, both sound together (their levels add),
// and the playing one is cut, faded, after the overlap.
#include "audioengine.h"
#include "audiofixtures.h"
#include "testenv.h"
#include "voice.h"
#include "wavecontrol.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <vector>

namespace {

// A file of one level in every sample, at any rate and channel count.
QString LevelFile(const QString& name, double seconds, float level, int rate = 44100,
                  int channels = 2) {
    const QString path = QDir(TempDir()).filePath(name);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    const std::vector<float> data(size_t(std::lround(seconds * rate)) * size_t(channels), level);
    sf_writef_float(f, data.data(), sf_count_t(data.size()) / channels);
    sf_close(f);
    return path;
}

// Every event of the voices given to it, in the order they arrived.
struct Recorder {
    QObject context;
    std::vector<VoiceEvent> events;
    void Listen(Voice& voice) {
        voice.SetEventHandler(&context, [this](const VoiceEvent& e) { events.push_back(e); });
    }
    const VoiceEvent* Find(VoiceEvent::Kind kind, quint64 start) const {
        for (const VoiceEvent& e : events)
            if (e.kind == kind && e.start == start)
                return &e;
        return nullptr;
    }
    bool Has(VoiceEvent::Kind kind, quint64 start) const { return Find(kind, start); }
};

std::unique_ptr<Voice> OpenOrFail(const QString& path) {
    PlaybackError error;
    auto voice = Voice::Open(path, &error);
    EXPECT_TRUE(voice) << error.Description.toStdString();
    return voice;
}

int64_t DeviceFrames(double seconds, int fileRate) {
    const int rate = AudioEngine::Instance().SampleRate();
    return std::llround(std::llround(seconds * fileRate) * double(rate) / fileRate);
}

} // namespace

// A start is told as began and ended, and the two frames are exactly the file's length apart on
// the device clock, whatever its rate and channels; a follower begins on the frame its leader
// ended.
TEST(VoiceEvents, BeganAndEndedAreTheFilesLengthApartAndTheFollowerJoinsExactly) {
    struct Case {
        const char* what;
        int rate, channels;
    };
    const Case cases[] = {
        {"44.1 kHz stereo", 44100, 2},
        {"48 kHz stereo", 48000, 2},
        {"22.05 kHz mono", 22050, 1},
        {"32 kHz, 4 channels", 32000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString a = LevelFile(QString("a%1.wav").arg(c.rate), 0.3, 0.25f, c.rate, c.channels);
        const QString b = LevelFile(QString("b%1.wav").arg(c.rate), 0.2, 0.5f, 48000, 2);
        Recorder rec;
        auto first = OpenOrFail(a), second = OpenOrFail(b);
        ASSERT_TRUE(first && second);
        rec.Listen(*first);
        rec.Listen(*second);
        const quint64 one = first->Start(0);
        const quint64 two = second->StartAfter(*first);
        EXPECT_NE(one, two);
        ASSERT_TRUE(WaitUntil([&] { return rec.Has(VoiceEvent::Kind::Ended, two); }));
        const VoiceEvent* began = rec.Find(VoiceEvent::Kind::Began, one);
        const VoiceEvent* ended = rec.Find(VoiceEvent::Kind::Ended, one);
        const VoiceEvent* next = rec.Find(VoiceEvent::Kind::Began, two);
        const VoiceEvent* last = rec.Find(VoiceEvent::Kind::Ended, two);
        ASSERT_TRUE(began && ended && next && last);
        EXPECT_EQ(ended->deviceFrame - began->deviceFrame, DeviceFrames(0.3, c.rate));
        EXPECT_EQ(next->deviceFrame, ended->deviceFrame) << "a gap or an overlap at the hand-over";
        EXPECT_EQ(last->deviceFrame - next->deviceFrame, DeviceFrames(0.2, 48000));
        // Per voice, the order is began then ended.
        EXPECT_LT(began - rec.events.data(), ended - rec.events.data());
        EXPECT_LT(next - rec.events.data(), last - rec.events.data());
    }
}

// A start that is stopped or replaced tells nothing more, even what was already on its way.
TEST(VoiceEvents, AStoppedOrRestartedStartTellsNothingMore) {
    const QString a = LevelFile("long.wav", 0.6, 0.25f);
    Recorder rec;
    auto voice = OpenOrFail(a);
    ASSERT_TRUE(voice);
    rec.Listen(*voice);
    const quint64 first = voice->Start(0);
    ASSERT_TRUE(WaitUntil([&] { return rec.Has(VoiceEvent::Kind::Began, first); }));
    const quint64 second = voice->Start(300);
    ASSERT_TRUE(WaitUntil([&] { return rec.Has(VoiceEvent::Kind::Ended, second); }));
    EXPECT_FALSE(rec.Has(VoiceEvent::Kind::Ended, first));
    const VoiceEvent* began = rec.Find(VoiceEvent::Kind::Began, second);
    const VoiceEvent* ended = rec.Find(VoiceEvent::Kind::Ended, second);
    ASSERT_TRUE(began && ended);
    EXPECT_EQ(ended->deviceFrame - began->deviceFrame, DeviceFrames(0.3, 44100));

    const quint64 third = voice->Start(0);
    voice->Stop();
    const size_t seen = rec.events.size();
    WaitUntil([] { return false; }, 800); // the file would have ended by now
    EXPECT_EQ(rec.events.size(), seen);
    EXPECT_FALSE(rec.Has(VoiceEvent::Kind::Ended, third));
}

// A read that fails in the middle: began, could not be read (with the reason), ended, in that
// order; the follower still begins where the readable part ended.
TEST(VoiceEvents, AReadErrorIsToldBetweenBeganAndEnded) {
    const QString a = LevelFile("breaks.wav", 1.5, 0.25f);
    const QString b = LevelFile("after.wav", 0.1, 0.5f);
    Recorder rec;
    auto first = OpenOrFail(a), second = OpenOrFail(b);
    ASSERT_TRUE(first && second);
    rec.Listen(*first);
    rec.Listen(*second);
    FailBackgroundReadForTest("breaks.wav", 22050); // from 0.5 s on
    const quint64 one = first->Start(0);
    const quint64 two = second->StartAfter(*first);
    const bool ended = WaitUntil([&] { return rec.Has(VoiceEvent::Kind::Ended, two); });
    FailBackgroundReadForTest({}, 0);
    ASSERT_TRUE(ended);
    std::vector<VoiceEvent::Kind> order;
    for (const VoiceEvent& e : rec.events)
        if (e.start == one)
            order.push_back(e.kind);
    EXPECT_EQ(order,
              (std::vector<VoiceEvent::Kind>{VoiceEvent::Kind::Began, VoiceEvent::Kind::ReadFailed,
                                             VoiceEvent::Kind::Ended}));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_FALSE(rec.Find(VoiceEvent::Kind::ReadFailed, one)->reason.isEmpty());
    // It plays what was read before the failure, whole, and nothing after it.
    const int64_t played = rec.Find(VoiceEvent::Kind::Ended, one)->deviceFrame -
                           rec.Find(VoiceEvent::Kind::Began, one)->deviceFrame;
    EXPECT_GE(played, DeviceFrames(0.5, 44100));
    EXPECT_LT(played, DeviceFrames(0.6, 44100)) << "the file played on past the failed read";
    EXPECT_EQ(rec.Find(VoiceEvent::Kind::Began, two)->deviceFrame,
              rec.Find(VoiceEvent::Kind::Ended, one)->deviceFrame);
}

// The gain scales what the device gets, from the start it was set for; an end point ends the
// start there (at the device frame it stands for) and the follower takes over at it.
TEST(VoiceEvents, GainAndEndPointApplyFromTheStart) {
    const QString a = LevelFile("gain.wav", 0.5, 0.5f, 48000);
    const QString b = LevelFile("follow.wav", 0.1, 0.25f);
    AudioEngine& engine = AudioEngine::Instance();
    Recorder rec;
    auto first = OpenOrFail(a), second = OpenOrFail(b);
    ASSERT_TRUE(first && second);
    rec.Listen(*first);
    rec.Listen(*second);
    first->SetGain(0.5f);
    first->SetEndMs(200);
    engine.TakeOutputPeak(AudioOutput::Programme);
    const quint64 one = first->Start(100);
    const quint64 two = second->StartAfter(*first);
    first->SetGain(1.0f); // for a later start only
    ASSERT_TRUE(WaitUntil([&] { return rec.Has(VoiceEvent::Kind::Ended, two); }));
    const int64_t played = rec.Find(VoiceEvent::Kind::Ended, one)->deviceFrame -
                           rec.Find(VoiceEvent::Kind::Began, one)->deviceFrame;
    EXPECT_EQ(played, DeviceFrames(0.1, 48000));
    EXPECT_EQ(rec.Find(VoiceEvent::Kind::Began, two)->deviceFrame,
              rec.Find(VoiceEvent::Kind::Ended, one)->deviceFrame);
    // Both files sounded at 0.25 (0.5 at half gain): no louder sample reached the meters.
    EXPECT_NEAR(engine.TakeOutputPeak(AudioOutput::Programme), 0.25f, 0.01f);
}

// The duck lowers a control's playing file at once and restores it, while it plays.
TEST(VoiceEvents, DuckLowersAPlayingFileAtOnce) {
    AudioEngine& engine = AudioEngine::Instance();
    WaveControl programme;
    ASSERT_FALSE(programme.setWaveFileName(LevelFile("ducked.wav", 1.5, 0.5f)));
    programme.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return programme.WavePosition() > 100; }));
    // Each reading of the peak covers what the device got since the one before.
    const auto peakAfterChange = [&engine] {
        QTest::qWait(100);
        engine.TakeOutputPeak(AudioOutput::Programme);
        QTest::qWait(150);
        return engine.TakeOutputPeak(AudioOutput::Programme);
    };
    programme.setDuck(0.5f);
    EXPECT_NEAR(peakAfterChange(), 0.25f, 0.01f);
    programme.setDuck(1.0f);
    EXPECT_NEAR(peakAfterChange(), 0.5f, 0.01f);
    programme.setWaveCommand(4);
}

// The tap holds the mixed samples of the output, for a consumer on another thread.
TEST(VoiceEvents, TheTapHoldsTheOutputsMix) {
    AudioEngine& engine = AudioEngine::Instance();
    SampleRing& tap = engine.OutputTap(AudioOutput::Carts);
    std::vector<float> drain(tap.Capacity());
    tap.Read(drain.data(), drain.size());
    WaveControl cart;
    cart.setOutput(AudioOutput::Carts);
    ASSERT_FALSE(cart.setWaveFileName(LevelFile("cart.wav", 0.2, 0.375f)));
    cart.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return cart.WaveState() == 4; }));
    std::vector<float> got(tap.Capacity());
    got.resize(tap.Read(got.data(), got.size()));
    const long loud = std::count(got.begin(), got.end(), 0.375f);
    EXPECT_EQ(loud, DeviceFrames(0.2, 44100) * 2);
}

TEST(Segue, TheNextBeginsAtTheSegueFrameAndThePlayingOneIsCutAfterTheOverlap) {
    struct Case {
        const char* what;
        int segueMs, overlapMs;
        int playedMs; // how long the first file sounds
    } cases[] = {
        {"overlap", 300, 200, 500},
        {"no overlap: cut at the segue point", 300, 0, 300},
        {"the file ends within the overlap", 700, 500, 800},
    };
    AudioEngine& engine = AudioEngine::Instance();
    ASSERT_EQ(engine.SampleRate(), 44100);
    const float levelA = 0.25f, levelB = 0.125f;
    const QString a = LevelFile("segue_a.wav", 0.8, levelA);
    const QString b = LevelFile("segue_b.wav", 0.3, levelB);
    const auto frames = [](int ms) { return DeviceFrames(ms / 1000.0, 44100); };
    const int64_t fade = frames(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = OpenOrFail(a), second = OpenOrFail(b);
        ASSERT_TRUE(first && second);
        Recorder rec;
        rec.Listen(*first);
        rec.Listen(*second);
        const auto find = [&rec](VoiceEvent::Kind kind, quint64 start) {
            return rec.Find(kind, start);
        };
        SampleRing& tap = engine.OutputTap(AudioOutput::Carts);
        std::vector<float> mix(tap.Capacity());
        tap.Read(mix.data(), mix.size());
        const quint64 one = first->Start(0, AudioOutput::Carts);
        const quint64 two = second->SegueAfter(*first, 0, c.segueMs, c.overlapMs);
        ASSERT_TRUE(WaitUntil([&] {
            return find(VoiceEvent::Kind::Ended, one) && find(VoiceEvent::Kind::Ended, two);
        }));
        mix.resize(tap.Read(mix.data(), mix.size()));

        const int64_t beganA = find(VoiceEvent::Kind::Began, one)->deviceFrame;
        EXPECT_EQ(find(VoiceEvent::Kind::Began, two)->deviceFrame - beganA, frames(c.segueMs));
        EXPECT_EQ(find(VoiceEvent::Kind::Ended, one)->deviceFrame - beganA, frames(c.playedMs));

        // The left channel, frame by frame from the first sound: A alone, A and B added, B alone;
        // A's last frames before a cut fall between the two.
        size_t first0 = 0;
        while (first0 < mix.size() && mix[first0] == 0.0f)
            first0 += 2;
        ASSERT_LT(first0, mix.size());
        const int64_t cutA = frames(c.playedMs), startB = frames(c.segueMs);
        const int64_t endB = startB + frames(300);
        const bool cut = c.playedMs < 800;
        int wrong = 0;
        for (int64_t f = 0; f < endB + 100; ++f) {
            const size_t i = first0 + size_t(f) * 2;
            ASSERT_LT(i, mix.size());
            const float b0 = f >= startB && f < endB ? levelB : 0.0f;
            if (cut && f >= cutA - fade && f < cutA) {
                wrong += mix[i] < b0 || mix[i] > b0 + levelA;
                if (f > cutA - fade)
                    wrong += mix[i] > mix[i - 2] + (f == startB ? levelB : 0.0f);
                continue;
            }
            wrong += mix[i] != (f < cutA ? levelA : 0.0f) + b0;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Queued when the playing file is already past its segue point and its cut (a jump into its
// ending): the next file begins at once and the playing one fades out from where it is.
TEST(Segue, PastTheCutTheNextBeginsAtOnceAndThePlayingOneFadesOut) {
    auto first = OpenOrFail(LevelFile("late_a.wav", 1.5, 0.25f));
    auto second = OpenOrFail(LevelFile("late_b.wav", 0.2, 0.125f));
    ASSERT_TRUE(first && second);
    Recorder rec;
    rec.Listen(*first);
    rec.Listen(*second);
    const quint64 one = first->Start(0);
    ASSERT_TRUE(WaitUntil([&] { return first->PositionMs() > 500; }));
    const quint64 two = second->SegueAfter(*first, 0, 200, 100);
    ASSERT_TRUE(WaitUntil([&] { return rec.Has(VoiceEvent::Kind::Ended, two); }));
    ASSERT_TRUE(rec.Has(VoiceEvent::Kind::Ended, one));
    EXPECT_EQ(rec.Find(VoiceEvent::Kind::Ended, one)->deviceFrame -
                  rec.Find(VoiceEvent::Kind::Began, two)->deviceFrame,
              AudioEngine::Instance().SampleRate() * 5 / 1000)
        << "not faded out over 5 ms from where the next file began";
}

// A device that keeps failing and coming back while resampled voices play, hand over and are
// skipped: every file is told as ended (or was stopped), and the output is back on its device at
// the end. Run under ThreadSanitizer this is the engine's lifetime and hand-over test.
TEST(FailingDevice, ResampledVoicesPlayAndSkipThroughRepeatedLosses) {
    AudioEngine& engine = AudioEngine::Instance();
    engine.SetRetryIntervalForTest(20);
    const QString files[] = {LevelFile("loss48.wav", 0.25, 0.25f, 48000),
                             LevelFile("loss22.wav", 0.15, 0.25f, 22050, 1)};
    WaveControl wave;
    int done = 0;
    QObject::connect(&wave, &WaveControl::WaveDone, [&] { ++done; });
    int expected = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Refused most of the time: the output goes silent, is retried, and now and then opens.
        engine.SetRefuseDevicesForTest(round % 3 != 0);
        engine.SimulateDeviceLossForTest(AudioOutput::Programme);
        ASSERT_FALSE(wave.setWaveFileName(files[round % 2]));
        wave.setWaveCommand(1);
        if (round % 4 == 3) {
            ASSERT_TRUE(WaitUntil([&] { return wave.WavePosition() > 50; }));
            wave.setWaveCommand(4); // skipped
            continue;
        }
        ASSERT_FALSE(wave.QueueAfter(files[(round + 1) % 2], wave.PlayingVoice()));
        ASSERT_TRUE(WaitUntil([&] { return done == expected + 1; }));
        wave.TakeQueued();
        ASSERT_TRUE(WaitUntil([&] { return done == expected + 2; }));
        expected += 2;
    }
    engine.SetRefuseDevicesForTest(false);
    EXPECT_TRUE(WaitUntil([&] { return !engine.SilentFallback(); }));
    EXPECT_EQ(done, expected);
    engine.SetRetryIntervalForTest(3000);
}
