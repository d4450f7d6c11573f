// Without a usable audio driver the engine plays on in real time and in silence, and says so
// once. The engine is one per process, so the case runs in a child process of this program.
#include "audioengine.h"
#include "audiofixtures.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(AudioFallback, NoDriverFallsBackToSilence) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "nosuchdriver");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=AudioFallbackChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run only as the child of the case above.
TEST(AudioFallbackChild, DISABLED_PlaysSilentlyAndSaysSoOnce) {
    WaveControl wave;
    AudioEngine& engine = AudioEngine::Instance();
    QSignalSpy fell(&engine, &AudioEngine::FellBackToSilence);
    EXPECT_TRUE(engine.SilentFallback());
    EXPECT_EQ(engine.DriverName(), "dummy");
    EXPECT_TRUE(engine.FallbackReason().contains("nosuchdriver"))
        << engine.FallbackReason().toStdString();

    ASSERT_FALSE(wave.setWaveFileName(MakeWav(TempDir(), "tone.wav", 0.2)));
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }));
    WaveControl second;
    ASSERT_TRUE(WaitUntil([&] { return fell.count() >= 1; }));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(fell.count(), 1);
    EXPECT_EQ(fell.at(0).at(0).toString(), engine.FallbackReason());
}
