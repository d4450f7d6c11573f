// The WAV control as the runs drive it: states, WaveDone, pause, start position, stop and
// release from every state.
#include "audioengine.h"
#include "audiofixtures.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Processes events for a while, so that a late or doubled event would arrive.
void Settle(int ms = 150) {
    WaitUntil([] { return false; }, ms);
}
} // namespace

// A 0.3 s file reads state 1 while it plays and 4 after its end, with exactly one WaveDone.
TEST(WaveControl, PlaysToEndWithOneWaveDone) {
    const QString wav = MakeWav(TempDir(), "tone.wav", 0.3);
    WaveControl wave;
    QSignalSpy done(&wave, &WaveControl::WaveDone);
    EXPECT_EQ(wave.WaveState(), 4);
    ASSERT_FALSE(wave.setWaveFileName(wav));
    EXPECT_EQ(wave.WaveFileName(), wav);
    EXPECT_EQ(wave.WaveState(), 4);
    EXPECT_EQ(wave.WaveLength(), 300);

    wave.setWaveCommand(1);
    EXPECT_EQ(wave.WaveState(), 1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WavePosition() > 50; }));
    EXPECT_EQ(wave.WaveState(), 1);
    EXPECT_EQ(done.count(), 0);

    ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(wave.WavePosition(), 0);
    Settle();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(wave.WaveState(), 4);
    // The file stays loaded and plays again.
    wave.setWaveCommand(1);
    EXPECT_EQ(wave.WaveState(), 1);
    ASSERT_TRUE(WaitUntil([&] { return done.count() == 2; }));
}

// The player's answer to WaveDone (WaveCommand 4) and the list editor's (clearing the name)
// both leave state 4; starting the next file from the handler plays it.
TEST(WaveControl, WaveDoneHandlersMayStopClearOrStartNext) {
    const QString dir = TempDir();
    const QString first = MakeWav(dir, "a.wav", 0.15);
    const QString second = MakeWav(dir, "b.wav", 0.15);
    WaveControl wave;
    int handled = 0;
    QObject::connect(&wave, &WaveControl::WaveDone, [&] {
        ++handled;
        wave.setWaveCommand(4);
        EXPECT_EQ(wave.WaveState(), 4);
        if (handled == 1) {
            wave.setWaveFileName(second);
            wave.setWaveCommand(1);
        } else {
            wave.setWaveFileName("");
        }
    });
    wave.setWaveFileName(first);
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return handled == 2; }));
    EXPECT_EQ(wave.WaveState(), 4);
    EXPECT_EQ(wave.WaveFileName(), "");
    Settle();
    EXPECT_EQ(handled, 2);
}

// The end of a file that arrives after the next file was started (the run did not process
// events in between) must not stop the new file.
TEST(WaveControl, LateEndOfPreviousFileDoesNotStopTheNext) {
    const QString dir = TempDir();
    const QString shortWav = MakeWav(dir, "short.wav", 0.05);
    const QString longWav = MakeWav(dir, "long.wav", 0.5);
    WaveControl wave;
    QSignalSpy done(&wave, &WaveControl::WaveDone);
    wave.setWaveFileName(shortWav);
    wave.setWaveCommand(1);
    QThread::msleep(250); // played out; its end is queued but not yet processed
    wave.setWaveFileName(longWav);
    wave.setWaveCommand(1);
    Settle(100);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(wave.WaveState(), 1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }));
    EXPECT_EQ(done.count(), 1);
}

// Pause holds the position and loses nothing; resume goes on from there to the end.
TEST(WaveControl, PauseAndResume) {
    const QString wav = MakeWav(TempDir(), "tone.wav", 0.4);
    WaveControl wave;
    QSignalSpy done(&wave, &WaveControl::WaveDone);
    wave.setWaveFileName(wav);
    wave.setWaveCommand(2); // not playing: nothing
    EXPECT_EQ(wave.WaveState(), 4);
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WavePosition() > 100; }));
    wave.setWaveCommand(2);
    EXPECT_EQ(wave.WaveState(), 2);
    const int held = wave.WavePosition();
    Settle(200);
    EXPECT_EQ(wave.WavePosition(), held);
    EXPECT_EQ(wave.WaveState(), 2);
    EXPECT_EQ(done.count(), 0);
    wave.setWaveCommand(3);
    EXPECT_EQ(wave.WaveState(), 1);
    EXPECT_GE(wave.WavePosition(), held);
    ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }));
    EXPECT_EQ(done.count(), 1);
}

// WaveStartPosition places the next play command and is used once.
TEST(WaveControl, StartPositionAppliesToNextPlayOnly) {
    const QString wav = MakeWav(TempDir(), "tone.wav", 1.0);
    WaveControl wave;
    wave.setWaveFileName(wav);
    wave.setWaveStartPosition(700);
    wave.setWaveCommand(1);
    // The position counts from there (the device may have taken a buffer already).
    const int at = wave.WavePosition();
    EXPECT_GE(at, 700);
    EXPECT_LT(at, 750);
    wave.setWaveCommand(4);
    wave.setWaveCommand(1);
    EXPECT_LT(wave.WavePosition(), 50);
    wave.setWaveCommand(4);
    // A start position beyond the end ends the file at once, with its WaveDone.
    QSignalSpy done(&wave, &WaveControl::WaveDone);
    wave.setWaveStartPosition(5000);
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(wave.WaveState(), 4);
}

// Files of other rates, channel counts and sample sizes play to their end with their own length.
TEST(WaveControl, ConvertsAnyRateAndChannels) {
    struct Case {
        int rate, channels, bits;
    };
    const Case cases[] = {{22050, 1, 8}, {48000, 2, 16}, {8000, 1, 16}, {96000, 2, 16}};
    const QString dir = TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits);
        const QString wav =
            MakeWav(dir, QString("f%1.wav").arg(c.rate), 0.2, c.rate, c.channels, c.bits);
        WaveControl wave;
        QSignalSpy done(&wave, &WaveControl::WaveDone);
        ASSERT_FALSE(wave.setWaveFileName(wav));
        EXPECT_EQ(wave.WaveLength(), 200);
        wave.setWaveCommand(1);
        ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }));
        EXPECT_EQ(done.count(), 1);
    }
}

// Stop (WaveCommand 4) and release (empty name) from every state leave state 4, position 0
// and no WaveDone to come.
TEST(WaveControl, StopAndReleaseFromEveryState) {
    const QString wav = MakeWav(TempDir(), "tone.wav", 0.3);
    const std::pair<const char*, std::function<void(WaveControl&)>> states[] = {
        {"empty", [](WaveControl&) {}},
        {"loaded", [&](WaveControl& w) { w.setWaveFileName(wav); }},
        {"playing",
         [&](WaveControl& w) {
             w.setWaveFileName(wav);
             w.setWaveCommand(1);
         }},
        {"paused",
         [&](WaveControl& w) {
             w.setWaveFileName(wav);
             w.setWaveCommand(1);
             w.setWaveCommand(2);
         }},
        {"ended",
         [&](WaveControl& w) {
             w.setWaveFileName(wav);
             w.setWaveCommand(1);
             WaitUntil([&] { return w.WaveState() == 4; });
         }},
    };
    for (const auto& [name, reach] : states) {
        for (const bool release : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (release ? ", released" : ", stopped"));
            WaveControl wave;
            reach(wave);
            QSignalSpy done(&wave, &WaveControl::WaveDone);
            if (release)
                EXPECT_FALSE(wave.setWaveFileName(""));
            else
                wave.setWaveCommand(4);
            EXPECT_EQ(wave.WaveState(), 4);
            EXPECT_EQ(wave.WavePosition(), 0);
            if (release) {
                EXPECT_EQ(wave.WaveFileName(), "");
                EXPECT_EQ(wave.WaveLength(), 0);
                wave.setWaveCommand(1); // nothing loaded: nothing plays
                EXPECT_EQ(wave.WaveState(), 4);
            }
            Settle(400);
            EXPECT_EQ(done.count(), 0);
            EXPECT_EQ(wave.WaveState(), 4);
        }
    }
}

namespace {
std::atomic<float> lastPeak{0.0f}; // of the latest buffer handed to the device
void RecordPeak(AudioOutput, const float* samples, size_t count) {
    float peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    lastPeak = peak;
}
} // namespace

// A control destroyed while it plays takes its sound with it, and its file: the same file can
// be replaced on disk and played again at once.
TEST(WaveControl, DestroyedWhilePlaying) {
    const QString dir = TempDir();
    const QString wav = MakeWav(dir, "tone.wav", 2.0);
    AudioEngine::Instance().SetCaptureForTest(RecordPeak);
    {
        WaveControl wave;
        ASSERT_FALSE(wave.setWaveFileName(wav));
        wave.setWaveCommand(1);
        ASSERT_TRUE(WaitUntil([&] { return wave.WavePosition() > 50 && lastPeak > 0.4f; }));
    }
    // Every later buffer is silent, long before the 2 s file would have ended.
    ASSERT_TRUE(WaitUntil([] { return lastPeak == 0.0f; }, 1000));
    Settle(200);
    EXPECT_EQ(lastPeak, 0.0f);
    AudioEngine::Instance().SetCaptureForTest(nullptr);

    ASSERT_TRUE(QFile::remove(wav));
    ASSERT_EQ(MakeWav(dir, "tone.wav", 0.2), wav);
    WaveControl again;
    QSignalSpy done(&again, &WaveControl::WaveDone);
    ASSERT_FALSE(again.setWaveFileName(wav));
    EXPECT_EQ(again.WaveLength(), 200);
    again.setWaveCommand(1);
    EXPECT_TRUE(WaitUntil([&] { return done.count() == 1; }));
}
