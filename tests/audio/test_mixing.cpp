// Several controls play at once on the one engine (main window, list editor, editor preview).
#include "audioengine.h"
#include "audiofixtures.h"
#include "audiotest.h"
#include "mp3control.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(Mixing, SeveralControlsPlayAtOnce) {
    const QString dir = TempDir();
    // The lengths matter: the checks at 100 ms need both files still playing, and b, the longer at
    // 500 ms, must still be unfinished when it is paused.
    const QString a = MakeWav(dir, "a.wav", 0.3, 44100, 2, 16, 440);
    const QString b = MakeWav(dir, "b.wav", 0.5, 22050, 1, 16, 660);
    const QString mp3 = EncodeMp3(MakeWav(dir, "c.wav", 0.4), "c.mp3");
    WaveControl wave1, wave2;
    Mp3Control mp3a, mp3b;
    QSignalSpy done1(&wave1, &WaveControl::WaveDone), done2(&wave2, &WaveControl::WaveDone);
    ASSERT_FALSE(wave1.setWaveFileName(a));
    ASSERT_FALSE(wave2.setWaveFileName(b));
    wave1.setWaveCommand(1);
    wave2.setWaveCommand(1);
    // Without the lame encoder the path is empty; the MP3 pair is then left out and the wave
    // checks still run.
    if (!mp3.isEmpty()) {
        ASSERT_FALSE(mp3a.Mp3Open(mp3));
        ASSERT_FALSE(mp3b.Mp3Open(mp3));
        mp3a.Mp3Play();
        mp3b.Mp3Play();
    }
    // Both advance together.
    ASSERT_TRUE(
        WaitUntil([&] { return wave1.WavePosition() > 100 && wave2.WavePosition() > 100; }));
    EXPECT_EQ(wave1.WaveState(), 1);
    EXPECT_EQ(wave2.WaveState(), 1);
    // Pausing one holds only that one.
    wave2.setWaveCommand(2);
    ASSERT_TRUE(WaitUntil([&] { return wave1.WaveState() == 4; }));
    EXPECT_EQ(done1.count(), 1);
    // State 2 here shows that the end of wave1 neither resumed nor ended the paused control.
    EXPECT_EQ(wave2.WaveState(), 2);
    wave2.setWaveCommand(3);
    ASSERT_TRUE(WaitUntil(
        [&] { return wave2.WaveState() == 4 && !mp3a.Mp3Playing() && !mp3b.Mp3Playing(); }));
    // One WaveDone each: the pause and resume added none.
    EXPECT_EQ(done2.count(), 1);
    EXPECT_EQ(done1.count(), 1);
    // Silent fallback also plays in real time, so the checks above would pass without a working
    // driver.
    EXPECT_FALSE(AudioEngine::Instance().SilentFallback());
    EXPECT_EQ(AudioEngine::Instance().DriverName(), "dummy");
}
