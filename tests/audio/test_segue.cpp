// A segue: the next file begins at a frame of the playing one, both sound together (their levels
// add), and the playing one is cut, faded, after the overlap. Checked on the device's samples.
#include "audioengine.h"
#include "testenv.h"
#include "voice.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <vector>

namespace {

// Writes a stereo 16-bit WAV in which every sample has the same level, so each output frame can be
// predicted. 0.8 s gives 35280 frames, or 70560 samples; libsndfile's writef call counts frames,
// hence the division by 2.
QString LevelWav(const QString& name, double seconds, float level) {
    const QString path = QDir(TempDir()).filePath(name);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    const std::vector<float> data(size_t(std::lround(seconds * 44100)) * 2, level);
    sf_writef_float(f, data.data(), sf_count_t(data.size()) / 2);
    sf_close(f);
    return path;
}

// Rounds to the nearest device frame: at 44100 Hz, 300 ms is 13230 frames and 5 ms (220.5) becomes
// 221.
int64_t Frames(int ms) {
    return std::llround(ms * AudioEngine::Instance().SampleRate() / 1000.0);
}

} // namespace

TEST(Segue, TheNextBeginsAtTheSegueFrameAndThePlayingOneIsCutAfterTheOverlap) {
    struct Case {
        const char* what;
        int segueMs, overlapMs;
        // The segue point plus the overlap, but no more than the file's own 800 ms: 300 + 200 =
        // 500, while 700 + 500 is held to 800.
        int playedMs; // how long the first file sounds
    } cases[] = {
        {"overlap", 300, 200, 500},
        {"no overlap: cut at the segue point", 300, 0, 300},
        {"the file ends within the overlap", 700, 500, 800},
    };
    AudioEngine& engine = AudioEngine::Instance();
    // The files are written at 44100 Hz; at another device rate, resampling would upset the exact
    // sample comparisons below.
    ASSERT_EQ(engine.SampleRate(), 44100);
    const float levelA = 0.25f, levelB = 0.125f;
    const QString a = LevelWav("segue_a.wav", 0.8, levelA);
    const QString b = LevelWav("segue_b.wav", 0.3, levelB);
    const int64_t fade = Frames(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaybackError error;
        auto first = Voice::Open(a, &error), second = Voice::Open(b, &error);
        ASSERT_TRUE(first && second);
        QObject context;
        std::vector<VoiceEvent> events;
        for (Voice* v : {first.get(), second.get()})
            v->SetEventHandler(&context, [&events](const VoiceEvent& e) { events.push_back(e); });
        // The start number tells the two voices' events apart. The pointer goes into the vector,
        // so it must not be kept across a later event.
        auto find = [&events](VoiceEvent::Kind kind, quint64 start) -> const VoiceEvent* {
            for (const VoiceEvent& e : events)
                if (e.kind == kind && e.start == start)
                    return &e;
            return nullptr;
        };
        SampleRing& tap = engine.OutputTap(AudioOutput::Carts);
        std::vector<float> mix(tap.Capacity());
        // Empties the tap, so that sound from before this case is not taken for the first file's
        // beginning.
        tap.Read(mix.data(), mix.size());
        const quint64 one = first->Start(0, AudioOutput::Carts);
        const quint64 two = second->SegueAfter(*first, 0, c.segueMs, c.overlapMs);
        ASSERT_TRUE(WaitUntil([&] {
            return find(VoiceEvent::Kind::Ended, one) && find(VoiceEvent::Kind::Ended, two);
        }));
        mix.resize(tap.Read(mix.data(), mix.size()));

        const int64_t beganA = find(VoiceEvent::Kind::Began, one)->deviceFrame;
        EXPECT_EQ(find(VoiceEvent::Kind::Began, two)->deviceFrame - beganA, Frames(c.segueMs));
        EXPECT_EQ(find(VoiceEvent::Kind::Ended, one)->deviceFrame - beganA, Frames(c.playedMs));

        // The left channel, frame by frame from the first sound: A alone, A and B added, B alone;
        // A's last frames before a cut fall between the two.
        size_t first0 = 0;
        // Steps by two samples to stay on the left channel.
        while (first0 < mix.size() && mix[first0] == 0.0f)
            first0 += 2;
        ASSERT_LT(first0, mix.size());
        const int64_t cutA = Frames(c.playedMs), startB = Frames(c.segueMs);
        const int64_t endB = startB + Frames(300);
        // At 800 ms the first file ends by itself, so no fade is expected.
        const bool cut = c.playedMs < 800;
        int wrong = 0;
        for (int64_t f = 0; f < endB + 100; ++f) {
            const size_t i = first0 + size_t(f) * 2;
            ASSERT_LT(i, mix.size());
            const float b0 = f >= startB && f < endB ? levelB : 0.0f;
            if (cut && f >= cutA - fade && f < cutA) {
                // While A fades, the sum must stay between B alone and B plus full A.
                wrong += mix[i] < b0 || mix[i] > b0 + levelA;
                // The fade may never rise from one frame to the next, except by B's level where B
                // begins.
                if (f > cutA - fade)
                    wrong += mix[i] > mix[i - 2] + (f == startB ? levelB : 0.0f);
                continue;
            }
            // Exact comparison: in the first case 0.25 up to frame 13230, 0.375 up to 22050
            // outside the fade, 0.125 up to 26460, then silence.
            wrong += mix[i] != (f < cutA ? levelA : 0.0f) + b0;
        }
        EXPECT_EQ(wrong, 0);
    }
}
