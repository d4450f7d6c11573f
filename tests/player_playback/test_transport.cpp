// Pause, Skip and Stop on WAV and MP3 files in each state, the position bar and seeking.
#include "audioengine.h"
#include "playerfixture.h"

#include "global.h"
#include "mp3control.h"
#include "statusbar.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

enum class Kind { Wav, Mp3 };

struct StateCase {
    const char* name;
    Kind kind;
    bool paused;
    bool byKey; // F11 / F12 instead of the button
};

const StateCase kStates[] = {
    {"WAV playing", Kind::Wav, false, false},
    {"WAV paused", Kind::Wav, true, true},
    {"MP3 playing", Kind::Mp3, false, true},
    {"MP3 paused", Kind::Mp3, true, false},
};

} // namespace

class TransportTest : public PlayerTest {
protected:
    // The first file of the list, 2 s long, of the given kind.
    QString First(Kind kind) {
        return kind == Kind::Wav ? Wav("first.wav", 2.0) : Mp3("first.mp3", 2.0);
    }
    int Position() {
        return DeckOf(w)->Wave1->WaveState() != 4 ? DeckOf(w)->Wave1->WavePosition()
                                                  : DeckOf(w)->MP3Player1->Mp3Position();
    }
    bool Paused() {
        return DeckOf(w)->Wave1->WaveState() == 2 || DeckOf(w)->MP3Player1->Mp3Paused();
    }
    // Steps that bring the file into the state of the case once it has played a little.
    void Reach(Observer& obs, const StateCase& k, const QString& file) {
        obs.when(
            [this, file] {
                return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + file &&
                       Position() > 150;
            },
            [&, k] {
                if (k.paused)
                    QTest::mouseClick(Ui<QPushButton>(w, "cmdPause"), Qt::LeftButton);
            });
        if (k.paused)
            obs.when([&] { return Paused(); }, [] {});
    }
};

// Skip ends the file in any state; the run goes on with the next entry; Pause shows "Pa&use".
TEST_F(TransportTest, SkipGoesOnWithTheNextEntry) {
    for (const StateCase& k : kStates) {
        SCOPED_TRACE(k.name);
        QString first = First(k.kind), next = Wav("next.wav", 0.2);
        SetList(0, {first, next});
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        bool captionsWhilePaused = !k.paused;
        Reach(obs, k, first);
        obs.when([] { return true; },
                 [&] {
                     if (k.paused)
                         captionsWhilePaused =
                             Ui<QPushButton>(w, "cmdPause")->text() == "Res&ume" &&
                             Ui<QAction>(w, "mnuPlayPause")->text() == "Res&ume";
                     if (k.byKey)
                         PressKey(Qt::Key_F11);
                     else
                         QTest::mouseClick(Ui<QPushButton>(w, "cmdSkip"), Qt::LeftButton);
                 });
        PressKey(Qt::Key_F5);
        WaitIdle();
        QTest::qWait(20);
        EXPECT_TRUE(obs.done());
        EXPECT_TRUE(captionsWhilePaused);
        EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + first, "Playing: " + next, "Ready."}));
        EXPECT_EQ(Ui<QPushButton>(w, "cmdPause")->text(), "Pa&use");
        EXPECT_EQ(Ui<QAction>(w, "mnuPlayPause")->text(), "Pa&use");
        EXPECT_FALSE(DeckOf(w)->StopPressed);
    }
}

// Stop ends the file and the run in any state with "Stopped."; the stopped entry stays
// selected, no further entry plays; a later Play with Start With Selected File restarts it.
TEST_F(TransportTest, StopEndsTheRun) {
    for (const StateCase& k : kStates) {
        SCOPED_TRACE(k.name);
        QString before = Wav("before.wav", 0.2), first = First(k.kind);
        QString next = Wav("next.wav", 0.2);
        SetList(0, {before, first, next});
        DeckOf(w)->StartWithSelected = false;
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        Reach(obs, k, first);
        obs.when([] { return true; },
                 [&] {
                     if (k.byKey)
                         PressKey(Qt::Key_F12);
                     else
                         QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
                 });
        PressKey(Qt::Key_F5);
        WaitIdle();
        QTest::qWait(20);

        EXPECT_TRUE(obs.done());
        EXPECT_EQ(obs.statuses(),
                  QStringList({"Playing: " + before, "Playing: " + first, "Stopped."}));
        EXPECT_EQ(Ui<QListWidget>(w, "lstAutoCart")->currentRow(), 1);
        EXPECT_TRUE(Ui<QListWidget>(w, "lstAutoCart")->item(1)->isSelected());
        EXPECT_TRUE(Ui<QListWidget>(w, "lstAutoCartNoPath")->item(1)->isSelected());
        EXPECT_EQ(Ui<QPushButton>(w, "cmdPause")->text(), "Pa&use");
        EXPECT_EQ(Ui<QScrollBar>(w, "scrlSoundFile")->value(), 0);
        EXPECT_TRUE(DeckOf(w)->SequenceEnd);
        EXPECT_FALSE(DeckOf(w)->StopPressed);
        EXPECT_EQ(DeckOf(w)->Wave1->WaveState(), 4);
        EXPECT_FALSE(DeckOf(w)->MP3Player1->Mp3Playing());

        // Start With Selected File plays the stopped entry again, then the rest.
        DeckOf(w)->StartWithSelected = true;
        Observer again(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                       Ui<QListWidget>(w, "lstAutoCartNoPath"));
        again.when([&] { return Position() > 50; },
                   [&] { QTest::mouseClick(Ui<QPushButton>(w, "cmdSkip"), Qt::LeftButton); });
        PressKey(Qt::Key_F5);
        WaitIdle();
        QTest::qWait(20);
        EXPECT_EQ(again.statuses(),
                  QStringList({"Playing: " + first, "Playing: " + next, "Ready."}));
    }
}

// Stop with nothing playing does nothing; the next run is whole.
TEST_F(TransportTest, StopWithNothingPlayingDoesNothing) {
    QString a = Wav("a.wav", 0.2), b = Wav("b.wav", 0.2);
    SetList(0, {a, b});
    QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
    PressKey(Qt::Key_F12);
    EXPECT_FALSE(DeckOf(w)->StopPressed);
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    PressKey(Qt::Key_F5);
    WaitIdle();
    QTest::qWait(20);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + a, "Playing: " + b, "Ready."}));
}

// Pause holds the file where it is, with both countdowns standing still, and Pause again goes on
// from there; the button and the menu item carry the same caption.
TEST_F(TransportTest, PauseAndResume) {
    for (Kind kind : {Kind::Wav, Kind::Mp3}) {
        SCOPED_TRACE(kind == Kind::Wav ? "WAV" : "MP3");
        QString first = kind == Kind::Wav ? Wav("p.wav", 1.0) : Mp3("p.mp3", 1.0);
        SetList(0, {first});
        struct Seen {
            int position = -1;
            QString fileText, totalText, caption, menuCaption;
        } atPause, later, resumed;
        int firstAfterResume = -1;
        auto look = [&](Seen& s) {
            s.position = Position();
            s.fileText = Ui<QLabel>(w, "lblTimeRemain")->text();
            s.totalText = Ui<QLabel>(w, "lblTotalTime")->text();
            s.caption = Ui<QPushButton>(w, "cmdPause")->text();
            s.menuCaption = Ui<QAction>(w, "mnuPlayPause")->text();
        };
        QElapsedTimer pausedFor;
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        obs.when([&] { return Position() > 300; }, [&] { PressKey(Qt::Key_F9); })
            .when([&] { return Paused() && !Ui<QLabel>(w, "lblTimeRemain")->text().isEmpty(); },
                  [&] {
                      look(atPause);
                      pausedFor.start();
                  })
            // Long enough for two countdown ticks.
            .when([&] { return pausedFor.elapsed() > 600; },
                  [&] {
                      look(later);
                      QTest::mouseClick(Ui<QPushButton>(w, "cmdPause"), Qt::LeftButton);
                  })
            .when([] { return true; }, [&] { firstAfterResume = Position(); })
            .when([&] { return Position() > later.position + 50; }, [&] { look(resumed); });
        PressKey(Qt::Key_F5);
        WaitIdle();
        QTest::qWait(20);

        EXPECT_TRUE(obs.done());
        EXPECT_EQ(atPause.caption, "Res&ume");
        EXPECT_EQ(atPause.menuCaption, "Res&ume");
        EXPECT_EQ(later.position, atPause.position);
        EXPECT_EQ(later.fileText, atPause.fileText);
        EXPECT_EQ(later.totalText, atPause.totalText);
        EXPECT_EQ(resumed.caption, "Pa&use");
        EXPECT_EQ(resumed.menuCaption, "Pa&use");
        EXPECT_GE(firstAfterResume, atPause.position - 20); // on from where it stood
        EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + first, "Ready."}));
    }
}

// The position bar's maximum is the file's length in whole seconds, halves to even.
TEST_F(TransportTest, PositionBarMaximumRoundsHalvesToEven) {
    const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {1.4, 1}};
    for (auto [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        SetList(0, {Wav("len.wav", seconds, 8000, 1)});
        int maximum = -1;
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        obs.when([&] { return DeckOf(w)->Wave1->WaveState() == 1; },
                 [&] {
                     maximum = Ui<QScrollBar>(w, "scrlSoundFile")->maximum();
                     QTest::mouseClick(Ui<QPushButton>(w, "cmdSkip"), Qt::LeftButton);
                 });
        PressKey(Qt::Key_F5);
        WaitIdle();
        EXPECT_EQ(maximum, expected);
    }
}

// Dragging the thumb over a WAV file silences it for a second, during which the run neither
// ends the file nor takes Stop, and then plays on from the thumb's position.
TEST_F(TransportTest, WavSeekRestartsFromTheThumbAfterASecond) {
    QString first = Wav("seek.wav", 3.0), next = Wav("next.wav", 0.2);
    SetList(0, {first, next});
    bool seekingSeen = false, countdownOff = false, stopIgnored = false;
    int restartPosition = -1;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 200; },
             [&] {
                 Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(true);
                 Ui<QScrollBar>(w, "scrlSoundFile")->setValue(2);
                 Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(false);
                 seekingSeen = DeckOf(w)->Seeking && DeckOf(w)->Wave1->WaveState() == 4;
                 countdownOff = !DeckOf(w)->tmrCountDown->isActive();
                 QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
                 stopIgnored = !DeckOf(w)->StopPressed;
             })
        .when([&] { return !DeckOf(w)->Seeking; },
              [&] {
                  restartPosition = DeckOf(w)->Wave1->WavePosition();
                  EXPECT_EQ(DeckOf(w)->Wave1->WaveState(), 1);
                  EXPECT_TRUE(DeckOf(w)->tmrCountDown->isActive());
              });
    PressKey(Qt::Key_F5);
    WaitIdle();
    QTest::qWait(20);
    EXPECT_TRUE(seekingSeen);
    EXPECT_TRUE(countdownOff);
    EXPECT_TRUE(stopIgnored);
    EXPECT_GE(restartPosition, 2000);
    EXPECT_LT(restartPosition, 2500);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + first, "Playing: " + next, "Ready."}));
}

// A thumb held still after a WAV seek is no further seek: the countdown that moves the bar under
// it must not silence the file again.
TEST_F(TransportTest, CountdownUnderAHeldThumbIsNoSeek) {
    QString first = Wav("held.wav", 3.0);
    SetList(0, {first});
    int restarts = 0;
    QObject::connect(DeckOf(w)->tmrScrollDelay, &QTimer::timeout, w.get(), [&] { ++restarts; });
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 200; },
             [&] {
                 Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(true);
                 Ui<QScrollBar>(w, "scrlSoundFile")->setValue(1);
             })
        // Well past the point where the countdown gives the bar a new value.
        .when([&] { return !DeckOf(w)->Seeking && DeckOf(w)->Wave1->WavePosition() > 2000; },
              [&] { Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(false); });
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(obs.done());
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + first, "Ready."}));
}

// A drag to the end of the playing file, of either kind, hands over to the next file at once:
// the next one starts after far less audio than the second a WAV seek waits for the thumb.
TEST_F(TransportTest, DragToTheEndHandsOverAtOnce) {
    AudioEngine& engine = AudioEngine::Instance();
    for (bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "MP3" : "WAV");
        const QString first = mp3 ? Mp3("long.mp3", 3.0) : Wav("long.wav", 3.0);
        const QString next = Wav("next.wav", 0.3);
        SetList(0, {first, next});
        int64_t framesAtDrag = 0, framesAtNext = 0;
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        obs.when([&] { return DeckOf(w)->State().positionMs > 200; },
                 [&] {
                     framesAtDrag = engine.OutputFrames(AudioOutput::Programme);
                     Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(true);
                     Ui<QScrollBar>(w, "scrlSoundFile")->setValue(1);
                     Ui<QScrollBar>(w, "scrlSoundFile")
                         ->setValue(Ui<QScrollBar>(w, "scrlSoundFile")->maximum());
                     Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(false);
                 })
            .when([&] { return DeckOf(w)->State().path == next; },
                  [&] { framesAtNext = engine.OutputFrames(AudioOutput::Programme); });
        PressKey(Qt::Key_F5);
        WaitIdle();
        ASSERT_GT(framesAtNext, 0);
        EXPECT_LT((framesAtNext - framesAtDrag) * 1000 / engine.SampleRate(), 500);
        EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + first, "Playing: " + next, "Ready."}));
    }
}

// Over an MP3 file the seek happens at once, without silence: the file goes on playing, and it
// stands at the new position after far less audio than playing there would take.
TEST_F(TransportTest, Mp3SeekIsImmediate) {
    QString first = Mp3("seek.mp3", 3.0);
    SetList(0, {first});
    int after = -1;
    bool stillPlaying = false;
    AudioEngine& engine = AudioEngine::Instance();
    int64_t framesAtSeek = 0, framesAfter = 0;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->MP3Player1->Mp3Position() > 200; },
             [&] {
                 framesAtSeek = engine.OutputFrames(AudioOutput::Programme);
                 Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(true);
                 Ui<QScrollBar>(w, "scrlSoundFile")->setValue(2);
                 Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(false);
                 stillPlaying = DeckOf(w)->MP3Player1->Mp3Playing() && !DeckOf(w)->Seeking;
             })
        .when(
            [&] {
                return DeckOf(w)->MP3Player1->Mp3Position() >= 1990 ||
                       !DeckOf(w)->MP3Player1->Mp3Playing();
            },
            [&] {
                after = DeckOf(w)->MP3Player1->Mp3Position();
                framesAfter = engine.OutputFrames(AudioOutput::Programme);
                QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
            });
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(stillPlaying);
    EXPECT_GE(after, 1990);
    EXPECT_LT(after, 2500);
    // Playing from 0.2 s to 2 s would take 1.8 s of audio.
    EXPECT_LT((framesAfter - framesAtSeek) * 1000 / engine.SampleRate(), 1000);
}

// With no run, moving the thumb does nothing.
TEST_F(TransportTest, ScrollWithoutARunDoesNothing) {
    Ui<QScrollBar>(w, "scrlSoundFile")->setMaximum(10);
    Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(true);
    Ui<QScrollBar>(w, "scrlSoundFile")->setValue(3);
    Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(false);
    EXPECT_FALSE(DeckOf(w)->Seeking);
    EXPECT_FALSE(DeckOf(w)->tmrScrollDelay->isActive());
}
