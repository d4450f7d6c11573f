// The real program: started in a fresh program directory after an abnormal end, asked to close
// by SIGTERM as a desktop log-out would, it restores the set-up and leaves the normal-exit
// marker and its settings behind.
#include "player_fixture.h"

#include "settings.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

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
