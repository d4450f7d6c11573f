// The MP3 control as the runs and the transport drive it: Mp3Playing stays true while paused,
// seeks land where asked, stop and close work from every state.
#include "audiofixtures.h"
#include "audiotest.h"
#include "mp3control.h"
#include "testenv.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {
QString ToneMp3(double seconds) {
    const QString dir = TempDir();
    return EncodeMp3(MakeWav(dir, "tone.wav", seconds), "tone.mp3");
}
void Settle(int ms = 150) {
    WaitUntil([] { return false; }, ms);
}
} // namespace

// Playing and paused flags through a whole file: play, pause, resume, end.
TEST(Mp3Control, PlayingStaysTrueWhilePaused) {
    const QString mp3 = ToneMp3(0.5);
    if (mp3.isEmpty())
        GTEST_SKIP() << "lame is not installed";
    Mp3Control mp3c;
    EXPECT_FALSE(mp3c.Mp3Playing());
    ASSERT_FALSE(mp3c.Mp3Open(mp3));
    EXPECT_EQ(mp3c.Mp3Length(), 500); // the encoder's delay and padding are not counted
    EXPECT_FALSE(mp3c.Mp3Playing());
    EXPECT_FALSE(mp3c.Mp3Paused());

    mp3c.Mp3Play();
    EXPECT_TRUE(mp3c.Mp3Playing());
    EXPECT_FALSE(mp3c.Mp3Paused());
    ASSERT_TRUE(WaitUntil([&] { return mp3c.Mp3Position() > 100; }));

    mp3c.Mp3Pause();
    EXPECT_TRUE(mp3c.Mp3Playing());
    EXPECT_TRUE(mp3c.Mp3Paused());
    const int held = mp3c.Mp3Position();
    Settle(200);
    EXPECT_EQ(mp3c.Mp3Position(), held);
    EXPECT_TRUE(mp3c.Mp3Playing());

    mp3c.Mp3Resume();
    EXPECT_TRUE(mp3c.Mp3Playing());
    EXPECT_FALSE(mp3c.Mp3Paused());
    ASSERT_TRUE(WaitUntil([&] { return !mp3c.Mp3Playing(); }));
    EXPECT_FALSE(mp3c.Mp3Paused());
    EXPECT_EQ(mp3c.Mp3Position(), 0);
    EXPECT_EQ(mp3c.Mp3Length(), 500); // still open
}

// Mp3Seek jumps while playing, also backwards and while paused; beyond the end it ends the file.
TEST(Mp3Control, SeekWhilePlaying) {
    const QString mp3 = ToneMp3(2.0);
    if (mp3.isEmpty())
        GTEST_SKIP() << "lame is not installed";
    Mp3Control mp3c;
    ASSERT_FALSE(mp3c.Mp3Open(mp3));
    mp3c.Mp3Seek(1000); // not playing: nothing
    mp3c.Mp3Play();
    EXPECT_LT(mp3c.Mp3Position(), 50);
    mp3c.Mp3Seek(1500);
    EXPECT_GE(mp3c.Mp3Position(), 1500);
    EXPECT_LT(mp3c.Mp3Position(), 1550);
    mp3c.Mp3Seek(200);
    EXPECT_GE(mp3c.Mp3Position(), 200);
    EXPECT_LT(mp3c.Mp3Position(), 250);
    mp3c.Mp3Pause();
    mp3c.Mp3Seek(1200);
    EXPECT_TRUE(mp3c.Mp3Paused());
    EXPECT_EQ(mp3c.Mp3Position(), 1200);
    Settle(100);
    EXPECT_EQ(mp3c.Mp3Position(), 1200);
    mp3c.Mp3Resume();
    mp3c.Mp3Seek(60000);
    ASSERT_TRUE(WaitUntil([&] { return !mp3c.Mp3Playing(); }));
}

// Stop and close from every state leave the control not playing and not paused, for good.
TEST(Mp3Control, StopAndCloseFromEveryState) {
    const QString mp3 = ToneMp3(0.3);
    if (mp3.isEmpty())
        GTEST_SKIP() << "lame is not installed";
    const std::pair<const char*, std::function<void(Mp3Control&)>> states[] = {
        {"closed", [](Mp3Control&) {}},
        {"open", [&](Mp3Control& m) { m.Mp3Open(mp3); }},
        {"playing",
         [&](Mp3Control& m) {
             m.Mp3Open(mp3);
             m.Mp3Play();
         }},
        {"paused",
         [&](Mp3Control& m) {
             m.Mp3Open(mp3);
             m.Mp3Play();
             m.Mp3Pause();
         }},
        {"ended",
         [&](Mp3Control& m) {
             m.Mp3Open(mp3);
             m.Mp3Play();
             WaitUntil([&] { return !m.Mp3Playing(); });
         }},
    };
    for (const auto& [name, reach] : states) {
        for (const bool close : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (close ? ", closed" : ", stopped"));
            Mp3Control mp3c;
            reach(mp3c);
            if (close)
                mp3c.Mp3Close();
            else
                mp3c.Mp3Stop();
            EXPECT_FALSE(mp3c.Mp3Playing());
            EXPECT_FALSE(mp3c.Mp3Paused());
            EXPECT_EQ(mp3c.Mp3Position(), 0);
            Settle(400);
            EXPECT_FALSE(mp3c.Mp3Playing());
            if (close) {
                EXPECT_EQ(mp3c.Mp3Length(), 0);
                mp3c.Mp3Play(); // nothing open: nothing plays
                EXPECT_FALSE(mp3c.Mp3Playing());
            }
        }
    }
}

// Mp3Play on a paused file resumes it; on a playing file it changes nothing.
TEST(Mp3Control, PlayResumesPausedFile) {
    const QString mp3 = ToneMp3(1.0);
    if (mp3.isEmpty())
        GTEST_SKIP() << "lame is not installed";
    Mp3Control mp3c;
    mp3c.Mp3Open(mp3);
    mp3c.Mp3Play();
    ASSERT_TRUE(WaitUntil([&] { return mp3c.Mp3Position() > 100; }));
    mp3c.Mp3Pause();
    const int held = mp3c.Mp3Position();
    mp3c.Mp3Play();
    EXPECT_FALSE(mp3c.Mp3Paused());
    EXPECT_GE(mp3c.Mp3Position(), held);
    mp3c.Mp3Play();
    EXPECT_GE(mp3c.Mp3Position(), held);
    mp3c.Mp3Close();
}
