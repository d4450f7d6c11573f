// With the audio engine and the joystick running, SIGTERM (a system shutdown) still ends the
// program. Runs in a child process of this program.
#include "joystick.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

TEST(Signals, TerminateStillEndsTheProgram) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SignalsChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
}

// Run only as the child of the case above; it must not live to its end.
TEST(SignalsChild, DISABLED_RaiseTerminate) {
    WaveControl wave;
    Joystick joystick;
    joystick.setEnabled(true);
    WaitUntil([] { return false; }, 100);
    std::raise(SIGTERM);
    WaitUntil([] { return false; }, 500);
    ADD_FAILURE() << "SIGTERM was swallowed";
}
