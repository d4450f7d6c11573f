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
