// The real program: started in a fresh program directory after an abnormal end, asked to close
// by SIGTERM as a desktop log-out would, it restores the set-up and leaves the normal-exit
// marker and its settings behind.
#include "player_fixture.h"

#include "audiofixtures.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>

namespace {
// After a crash, AutoResume starts the list of one file again at once.
void SetUpCrashedRun(const QString& home, const QString& wav, const QByteArray& moreIni = {}) {
    WriteBytes(home + "/Jinglox.ini", "[Options]\r\nLogging=1\r\n[AutoRecover]\r\n"
                                      "AutoResume=1\r\nStart At Last=1\r\n" +
                                          moreIni);
    WriteBytes(home + "/~AUTOSAV.LYT",
               "[Header]\r\nType=Jinglox Layout File\r\n[AutoCart]\r\nFile0=" + wav.toUtf8() +
                   "\r\n");
    WriteBytes(home + "/~autores.ini", "[AutoResume]\r\nTimeStamp=2020-01-01 00:00:00\r\n"
                                       "ListIndex= 0\r\nPosition= 0\r\n");
}

// The real program, headless, with home for its program directory.
void StartPlayer(QProcess& player, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("JINGLOX_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    player.setProcessEnvironment(env);
    player.start(QString(JINGLOX_BIN_DIR) + "/jinglox", {"--no-splash"});
}
} // namespace

TEST(PlayerExecutable, StartsRestoresAndClosesOnSigterm) {
    const QString home = TempDir();
    WriteBytes(home + "/Jinglox.ini", "[Options]\r\nAutoSequence=True\r\n");
    WriteBytes(home + "/~AUTOSAV.LYT", "[Header]\r\nType=Jinglox Layout File\r\n[Cart1]\r\n"
                                       "File0=/spots/station-id.wav\r\n[Options]\r\n"
                                       "AutoSequence=True\r\n");
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("JINGLOX_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(QString(JINGLOX_BIN_DIR) + "/jinglox", QStringList());
    ASSERT_TRUE(player.waitForStarted(10000));

    // Start-up ends by rewriting the autosaved layout, naming itself in its header.
    const QString autosave = home + "/~AUTOSAV.LYT";
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(autosave).contains("FileName="); }, 20000));
    EXPECT_EQ(ReadINI(autosave, "Cart1", "File0", ""), "/spots/station-id.wav");
    EXPECT_EQ(ReadINI(autosave, "Header", "NormalShutDown", "absent"), "absent");

    player.terminate(); // SIGTERM
    ASSERT_TRUE(player.waitForFinished(10000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_EQ(ReadINI(autosave, "Header", "NormalShutDown", ""), "True");
    EXPECT_EQ(ReadINI(autosave, "Cart1", "File0", ""), "/spots/station-id.wav");
    EXPECT_EQ(ReadINI(autosave, "Options", "AutoSequence", ""), "True");
    EXPECT_EQ(ReadINI(home + "/Jinglox.ini", "Options", "AutoSequence", ""), "True");
}

// On air, a termination signal (shut-down, log-out, a closed terminal) ends the program at once,
// without the question a close by the operator asks, and the day log gets the run's end line.
TEST(PlayerExecutable, SignalOnAirEndsAtOnceClosingTheDayLog) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const QString home = TempDir();
        const QString wav = MakeWav(home, "long.wav", 30.0, 8000, 1);
        SetUpCrashedRun(home, wav);
        QProcess player;
        player.setProcessChannelMode(QProcess::ForwardedChannels);
        StartPlayer(player, home);
        ASSERT_TRUE(player.waitForStarted(10000));

        auto dayLog = [&] {
            QByteArray all;
            const QDir logs(home + "/Logs");
            for (const QString& name : logs.entryList({"*.LOG"}, QDir::Files))
                all += ReadBytes(logs.filePath(name));
            return all;
        };
        ASSERT_TRUE(WaitUntil([&] { return dayLog().contains(wav.toUtf8()); }, 20000));
        ::kill(pid_t(player.processId()), sig);
        ASSERT_TRUE(player.waitForFinished(10000));
        EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(player.exitCode(), 0);
        EXPECT_TRUE(dayLog().endsWith("]\r\n\r\n")) << dayLog().toStdString();
        EXPECT_TRUE(dayLog().contains("[AutoCart Ended at ")) << dayLog().toStdString();
        EXPECT_EQ(ReadINI(home + "/~AUTOSAV.LYT", "Header", "NormalShutDown", ""), "True");
    }
}

// A file named on the command line, as a desktop's "Open with" passes it: an AutoCart file by a
// path relative to the working directory, or a layout. What it loaded shows in the autosaved
// layout, with the AutoCart file by its full path.
TEST(PlayerExecutable, OpensTheFileNamedOnItsCommandLine) {
    struct Case {
        const char* argument;
        const char* section;
        QString expectedKey;
    };
    const QString dir = TempDir();
    const QString acr = WriteAcr(dir + "/Show.acr", {{"/m/one.wav", "/m/two.wav"}});
    WriteBytes(dir + "/studio.LYT", "[Header]\r\nType=Jinglox Layout File\r\n[Cart2]\r\n"
                                    "File0=/j/liner.wav\r\n");
    for (const Case& c : {Case{"Show.acr", "AutoCart", "FileName=" + acr + "\r\nGroup Number=1"},
                          Case{"studio.LYT", "Cart2", "File0=/j/liner.wav"}}) {
        SCOPED_TRACE(c.argument);
        const QString home = TempDir();
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("JINGLOX_HOME", home);
        player.setProcessEnvironment(env);
        player.setWorkingDirectory(dir);
        player.setProcessChannelMode(QProcess::ForwardedChannels);
        player.start(QString(JINGLOX_BIN_DIR) + "/jinglox", {"--no-splash", c.argument});
        ASSERT_TRUE(player.waitForStarted(10000));
        const QByteArray expected = "[" + QByteArray(c.section) + "]\r\n" + c.expectedKey.toUtf8();
        EXPECT_TRUE(
            WaitUntil([&] { return ReadBytes(home + "/~AUTOSAV.LYT").contains(expected); }, 20000))
            << ReadBytes(home + "/~AUTOSAV.LYT").toStdString();
        player.terminate();
        ASSERT_TRUE(player.waitForFinished(10000));
    }
}

// SIGTERM with the settings on a full disk: no box waits for an answer (here one would hold the
// program for ever), the now-playing file kept elsewhere says "stopped", and what the boxes
// would have said goes to stderr and ERROR.LOG.
TEST(PlayerExecutable, SignalOnAFullDiskEndsWithoutABox) {
    const QString home = TempDir();
    const QByteArray mountPoint = QFile::encodeName(home);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
    const std::unique_ptr<const char, void (*)(const char*)> unmount(
        mountPoint.constData(), [](const char* dir) { ::umount2(dir, MNT_DETACH); });
    const QString outside = TempDir();
    const QString np = outside + "/np.json";
    const QString wav = MakeWav(outside, "long.wav", 30.0, 8000, 1);
    SetUpCrashedRun(home, wav,
                    "[Logs]\r\nPath=" + outside.toUtf8() +
                        "/Logs\r\n[Now Playing]\r\nFile=" + np.toUtf8() + "\r\n");
    QProcess player;
    StartPlayer(player, home);
    ASSERT_TRUE(player.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(np).contains("\"playing\""); }, 20000));

    QFile filler(home + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    ::kill(pid_t(player.processId()), SIGTERM);
    // A guard against a hang only: the program gives itself two seconds.
    ASSERT_TRUE(player.waitForFinished(30000)) << "the program hangs, likely behind a box";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(ReadBytes(np).contains("\"stopped\"")) << ReadBytes(np).toStdString();
    const QString full = "Error writing to INI file! " + home + "/Jinglox.ini " +
                         QString::fromLocal8Bit(strerror(ENOSPC));
    const QString stderrText = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_TRUE(stderrText.contains(full)) << stderrText.toStdString();
    const QString errorLog = QString::fromUtf8(ReadBytes(outside + "/Logs/ERROR.LOG"));
    EXPECT_TRUE(errorLog.contains(full)) << errorLog.toStdString();
}
