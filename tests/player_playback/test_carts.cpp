// The three carts from their buttons, keys and menu items, and the console buttons on SDL's
// virtual joystick.
#include "playerfixture.h"

#include "asrun.h"
#include "audiofixtures.h"
#include "clock.h"
#include "joystick.h"
#include "lengths.h"
#include "mp3control.h"
#include "statusbar.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <SDL.h>

namespace {

struct CartControls {
    QListWidget* list;
    QListWidget* twin;
    QPushButton* play;
    QPushButton* edit;
    QAction* menu;
    int key;
    const char* title;
};

CartControls Cart(frmJinglox* w, int n) {
    switch (n) {
    case 1:
        return {Ui<QListWidget>(w, "lstCart1"),
                Ui<QListWidget>(w, "lstCart1NoPath"),
                Ui<QPushButton>(w, "cmdCart1Play"),
                Ui<QPushButton>(w, "cmdCart1Edit"),
                Ui<QAction>(w, "mnuPlayCart1"),
                Qt::Key_F6,
                "Playing Cart 1..."};
    case 2:
        return {Ui<QListWidget>(w, "lstCart2"),
                Ui<QListWidget>(w, "lstCart2NoPath"),
                Ui<QPushButton>(w, "cmdCart2Play"),
                Ui<QPushButton>(w, "cmdCart2Edit"),
                Ui<QAction>(w, "mnuPlayCart2"),
                Qt::Key_F7,
                "Playing Cart 2..."};
    default:
        return {Ui<QListWidget>(w, "lstCart3"),
                Ui<QListWidget>(w, "lstCart3NoPath"),
                Ui<QPushButton>(w, "cmdCart3Play"),
                Ui<QPushButton>(w, "cmdCart3Edit"),
                Ui<QAction>(w, "mnuPlayCart3"),
                Qt::Key_F8,
                "Playing Cart 3..."};
    }
}

} // namespace

// Each cart plays its list in order from its button, its key or its menu item; the caption shows
// the cart's title; afterwards everything is as before the run.
TEST_F(PlayerTest, EachCartPlaysItsList) {
    for (int n = 1; n <= 3; ++n) {
        for (int trigger = 0; trigger < 3; ++trigger) {
            SCOPED_TRACE(testing::Message() << "cart " << n << " trigger " << trigger);
            CartControls c = Cart(w.get(), n);
            QString x = Wav("x.wav", 0.3), y = Mp3("y.mp3", 0.3);
            SetList(n, {x, y});
            Observer obs(w.get(), c.list, c.twin);
            bool editShowedAdd = false, autoCartUntouched = false;
            obs.when(
                [&] { return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + y; },
                [&] {
                    editShowedAdd = c.edit->text() == "Add";
                    autoCartUntouched = Ui<QListWidget>(w, "lstAutoCart")->isEnabled() &&
                                        Ui<QComboBox>(w, "cboGroupNum")->isEnabled() &&
                                        Ui<QPushButton>(w, "cmdAutoCartEdit")->text() == "Edit";
                });
            if (trigger == 0)
                QTest::mouseClick(c.play, Qt::LeftButton);
            else if (trigger == 1)
                PressKey(c.key);
            else
                c.menu->trigger();
            WaitIdle();
            QTest::qWait(20);

            EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + x, "Playing: " + y, "Ready."}));
            for (const Snapshot& s : obs.trace) {
                if (!s.status.startsWith("Playing: "))
                    continue;
                EXPECT_EQ(s.title, c.title);
                EXPECT_FALSE(s.listEnabled);
                EXPECT_EQ(s.row, s.status.endsWith(x) ? 0 : 1);
                EXPECT_EQ(s.twinRow, s.row);
            }
            EXPECT_TRUE(editShowedAdd);
            EXPECT_TRUE(autoCartUntouched);
            EXPECT_EQ(w->windowTitle(), "Jinglox");
            EXPECT_EQ(Ui<QLabel>(w, "lblTimeRemain")->text(), "");
            EXPECT_EQ(Ui<QLabel>(w, "lblTotalTime")->text(), "");
            EXPECT_TRUE(c.list->isEnabled());
            EXPECT_EQ(c.edit->text(), "Edit");
            EXPECT_TRUE(DeckOf(w)->PlayingList.isEmpty());
            EXPECT_TRUE(c.list->selectedItems().isEmpty());
            EXPECT_FALSE(QFile::exists(ErrorLogPath()));
        }
    }
}

// While the AutoCart list plays no cart starts, and the status bar says why; while a cart plays
// neither the AutoCart list nor another cart does.
TEST_F(PlayerTest, OneRunAtATime) {
    QString a = Wav("a.wav", 0.5), c1 = Wav("c1.wav", 0.5), c2 = Wav("c2.wav", 0.2);
    SetList(0, {a});
    SetList(1, {c1});
    SetList(2, {c2});
    Observer obs(w.get(), Ui<QListWidget>(w, "lstCart2"), Ui<QListWidget>(w, "lstCart2NoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
             [&] {
                 QTest::mouseClick(Ui<QPushButton>(w, "cmdCart2Play"), Qt::LeftButton);
                 PressKey(Qt::Key_F6);
             });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    WaitIdle();
    EXPECT_TRUE(obs.done());
    EXPECT_EQ(obs.statuses(),
              QStringList(
                  {"Playing: " + a, "Cart not started: the AutoCart list is playing.", "Ready."}));

    Observer obs2(w.get(), Ui<QListWidget>(w, "lstCart1"), Ui<QListWidget>(w, "lstCart1NoPath"));
    obs2.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
              [&] {
                  PressKey(Qt::Key_F5);
                  Ui<QAction>(w, "mnuPlayCart2")->trigger();
              });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdCart1Play"), Qt::LeftButton);
    WaitIdle();
    EXPECT_TRUE(obs2.done());
    EXPECT_EQ(obs2.statuses(), QStringList({"Playing: " + c1, "Ready."}));
}

// Stop during a cart ends it with "Stopped."; the entry stays selected; StopPressed is down
// again and the AutoSequence state is untouched.
TEST_F(PlayerTest, StopDuringACart) {
    QString x = Wav("x.wav", 1.0), y = Wav("y.wav", 0.2);
    SetList(3, {x, y});
    for (bool sequenceEnd : {false, true}) {
        DeckOf(w)->SequenceEnd = sequenceEnd;
        Observer obs(w.get(), Ui<QListWidget>(w, "lstCart3"), Ui<QListWidget>(w, "lstCart3NoPath"));
        obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
                 [&] { QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton); });
        PressKey(Qt::Key_F8);
        WaitIdle();
        QTest::qWait(20);
        EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + x, "Stopped."}));
        EXPECT_TRUE(Ui<QListWidget>(w, "lstCart3")->item(0)->isSelected());
        EXPECT_TRUE(Ui<QListWidget>(w, "lstCart3NoPath")->item(0)->isSelected());
        EXPECT_FALSE(DeckOf(w)->StopPressed);
        EXPECT_EQ(DeckOf(w)->SequenceEnd, sequenceEnd);
        EXPECT_TRUE(Ui<QListWidget>(w, "lstCart3")->isEnabled());
    }
}

// A missing cart file is recorded in ERROR.LOG even with the play log on (which a cart never
// writes), and its entry ends deselected.
TEST_F(PlayerTest, MissingCartFileGoesToErrorLog) {
    QString gone = QDir(audio).filePath("gone.wav"), y = Wav("y.wav", 0.2);
    SetList(1, {gone, y});
    DeckOf(w)->LoggingOn = true;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstCart1"), Ui<QListWidget>(w, "lstCart1NoPath"));
    PressKey(Qt::Key_F6);
    WaitIdle();
    QTest::qWait(20);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + y, "Ready."}));
    QStringList errors = LogLines(ErrorLogPath());
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0], "Error Playing file '" + gone + "' -File Not Found!");
    EXPECT_TRUE(Ui<QListWidget>(w, "lstCart1")->selectedItems().isEmpty());
    EXPECT_FALSE(QFile::exists(DayLogPath(Now().date())));
}

// Start With Selected File with the second entry of Cart 1 selected starts there.
TEST_F(PlayerTest, CartStartsWithTheSelectedEntry) {
    QString x = Wav("x.wav", 0.2), y = Wav("y.wav", 0.2), z = Wav("z.wav", 0.2);
    SetList(1, {x, y, z});
    DeckOf(w)->StartWithSelected = true;
    Ui<QListWidget>(w, "lstCart1")->setCurrentRow(1);
    Observer obs(w.get(), Ui<QListWidget>(w, "lstCart1"), Ui<QListWidget>(w, "lstCart1NoPath"));
    QTest::mouseClick(Ui<QPushButton>(w, "cmdCart1Play"), Qt::LeftButton);
    WaitIdle();
    QTest::qWait(20);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + y, "Playing: " + z, "Ready."}));
}

// An empty cart plays nothing from its button, key or menu item.
TEST_F(PlayerTest, EmptyCartDoesNothing) {
    QTest::mouseClick(Ui<QPushButton>(w, "cmdCart2Play"), Qt::LeftButton);
    PressKey(Qt::Key_F7);
    Ui<QAction>(w, "mnuPlayCart2")->trigger();
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    EXPECT_FALSE(QFile::exists(ErrorLogPath()));
}

// ---- Console buttons ---------------------------------------------------------------------------

class JoystickTest : public PlayerTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 4, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        SDL_JoystickClose(stick);
        SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Holds the buttons (1-based) down until the window has seen them, then lets them go.
    void Press(std::initializer_list<int> buttons, const std::function<bool()>& seen) {
        for (int b : buttons)
            SDL_JoystickSetVirtualButton(stick, b - 1, SDL_PRESSED);
        WaitUntil(seen, 1500);
        for (int b : buttons)
            SDL_JoystickSetVirtualButton(stick, b - 1, SDL_RELEASED);
        QTest::qWait(100); // let the layer see them up
    }
    static SDL_Joystick* stick;
};
SDL_Joystick* JoystickTest::stick = nullptr;

// Button 1 plays the AutoCart list, buttons 2 to 4 the carts.
TEST_F(JoystickTest, EachButtonStartsItsList) {
    QString a = Wav("a.wav", 0.2), c1 = Wav("c1.wav", 0.2), c2 = Wav("c2.wav", 0.2);
    QString c3 = Wav("c3.wav", 0.2);
    SetList(0, {a});
    SetList(1, {c1});
    SetList(2, {c2});
    SetList(3, {c3});
    const QString files[] = {a, c1, c2, c3};
    for (int button = 1; button <= 4; ++button) {
        SCOPED_TRACE(button);
        Observer obs(w.get(), nullptr, nullptr);
        Press({button}, [&] { return obs.statuses().contains("Ready."); });
        EXPECT_EQ(obs.statuses().mid(obs.statuses().indexOf("Playing: " + files[button - 1])),
                  QStringList({"Playing: " + files[button - 1], "Ready."}));
    }
}

// The lowest button held decides; a button whose cart is empty does nothing, even when a later
// cart has entries; a button pressed while a file plays does nothing.
TEST_F(JoystickTest, ButtonRules) {
    QString c1 = Wav("c1.wav", 0.2), c3 = Wav("c3.wav", 0.2), a = Wav("a.wav", 0.6);
    SetList(1, {c1});
    SetList(3, {c3});

    Observer both(w.get(), nullptr, nullptr);
    Press({2, 3}, [&] { return both.statuses().contains("Ready."); });
    EXPECT_TRUE(both.statuses().contains("Playing: " + c1));
    EXPECT_FALSE(both.statuses().contains("Playing: " + c3));

    Observer empty(w.get(), nullptr, nullptr);
    Press({3}, [] { return false; });
    EXPECT_FALSE(empty.statuses().join("").contains("Playing"));

    SetList(0, {a});
    Observer busy(w.get(), nullptr, nullptr);
    bool pressedWhilePlaying = false;
    busy.when([&] { return DeckOf(w)->Wave1->WavePosition() > 50; },
              [&] {
                  SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
                  pressedWhilePlaying = true;
              })
        .when([&] { return DeckOf(w)->Wave1->WavePosition() > 300; },
              [&] { SDL_JoystickSetVirtualButton(stick, 1, SDL_RELEASED); });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    WaitIdle();
    QTest::qWait(100);
    EXPECT_TRUE(pressedWhilePlaying);
    EXPECT_EQ(busy.statuses(),
              QStringList(
                  {"Playing: " + a, "Cart not started: the AutoCart list is playing.", "Ready."}));
}

// Button 1 is one run, not the Play command: after Stop ended an AutoSequence, the group plays
// once and the next group is loaded but does not start.
TEST_F(JoystickTest, ButtonOneDoesNotResetTheSequenceEnd) {
    QString g1 = Wav("g1.wav", 0.2), g2 = Wav("g2.wav", 0.2);
    QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
    LoadAutoCart({{g1}, {g2}});
    DeckOf(w)->SequenceEnd = true; // as a Stop leaves it
    DeckOf(w)->LoggingOn = true;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    Press({1}, [&] { return obs.statuses().contains("Ready."); });
    QTest::qWait(300);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + g1, "Ready."}));
    EXPECT_EQ(GroupShown(w), 2);
    EXPECT_EQ(CountLines(DayLogPath(Now().date()), "[AutoCart Started"), 1);
}

// FLAC, Ogg Vorbis and Opus files play in a run like WAV files, one after the other, and each
// is one as-run record of its cart.
TEST_F(PlayerTest, CartOfFlacOggAndOpusFiles) {
    const QStringList files = {MakeEncoded(audio, "f.flac", 0.3), MakeEncoded(audio, "o.ogg", 0.3),
                               MakeEncoded(audio, "p.opus", 0.3)};
    SetList(2, files);
    EXPECT_EQ(qint64(ListTotalTime(files, int(files.size()))), 900);
    Observer obs(w.get(), Ui<QListWidget>(w, "lstCart2"), Ui<QListWidget>(w, "lstCart2NoPath"));
    QTest::mouseClick(Ui<QPushButton>(w, "cmdCart2Play"), Qt::LeftButton);
    WaitIdle();
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + files[0], "Playing: " + files[1],
                                           "Playing: " + files[2], "Ready."}));
    EXPECT_FALSE(QFile::exists(ErrorLogPath()));

    const AsRunFile log = ReadAsRun(QDir(DeckOf(w)->LogDir).filePath(AsRunFileName(Now().date())));
    ASSERT_EQ(log.entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log.entries[i].path, files[i]);
        EXPECT_EQ(log.entries[i].list, "cart2");
        EXPECT_EQ(log.entries[i].plannedMs, 300);
        EXPECT_EQ(log.entries[i].ended, AsRunEnd::Played);
    }
}

// With carts over the programme, F6 during an AutoCart run plays cart 1 on its own controls beside
// the run; the cart's title label counts its time down and is itself again when the cart ends on
// its own, its entry selected in its list while it plays; the AutoCart run plays on to its end.
TEST_F(PlayerTest, CartPlaysOverTheProgramme) {
    DeckOf(w)->CartsOverProgramme = true;
    QString a = Wav("a.wav", 1.2), c1 = Wav("c1.wav", 0.3);
    SetList(0, {a});
    SetList(1, {c1});
    const QString title = Ui<QLabel>(w, "lblCart1")->text();
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    bool both = false, countdown = false, runGoesOn = false, selected = false;
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; }, [&] { PressKey(Qt::Key_F6); })
        .when([&] { return DeckOf(w)->CartWave->WaveState() == 1; },
              [&] {
                  both = DeckOf(w)->Wave1->WaveState() == 1;
                  selected = Ui<QListWidget>(w, "lstCart1")->item(0)->isSelected() &&
                             Ui<QListWidget>(w, "lstCart1NoPath")->item(0)->isSelected();
                  countdown = Ui<QLabel>(w, "lblCart1")->text().startsWith(title + " ") &&
                              w->OnAirNow().overCart.startsWith("Cart 1 ");
              })
        .when([&] { return DeckOf(w)->OverCart.isEmpty(); },
              [&] { runGoesOn = DeckOf(w)->Wave1->WaveState() == 1; });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    WaitIdle();
    EXPECT_TRUE(obs.done());
    EXPECT_TRUE(both);
    EXPECT_TRUE(countdown);
    EXPECT_TRUE(runGoesOn);
    EXPECT_TRUE(selected);
    EXPECT_FALSE(Ui<QListWidget>(w, "lstCart1")->item(0)->isSelected());
    EXPECT_EQ(Ui<QLabel>(w, "lblCart1")->text(), title);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + a, "Ready."}));
}

// The cart's own key stops the cart over the programme, and Stop leaves it alone: it stops the
// AutoCart run only.
TEST_F(PlayerTest, CartOverTheProgrammeKeys) {
    DeckOf(w)->CartsOverProgramme = true;
    QString a = Wav("a.wav", 1.5), c1 = Wav("c1.wav", 2.0);
    SetList(0, {a});
    SetList(1, {c1});
    for (bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "Stop, then F6" : "F6 alone");
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        bool cartStopped = false, cartLeft = false;
        obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
                 [&] { PressKey(Qt::Key_F6); })
            .when([&] { return DeckOf(w)->CartWave->WaveState() == 1; },
                  [&] {
                      if (stopFirst) {
                          QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
                          cartLeft = DeckOf(w)->CartWave->WaveState() == 1 &&
                                     DeckOf(w)->PlayingList.isEmpty();
                      }
                      PressKey(Qt::Key_F6);
                      cartStopped =
                          DeckOf(w)->OverCart.isEmpty() && DeckOf(w)->CartWave->WaveState() != 1;
                  });
        QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
        WaitIdle();
        EXPECT_TRUE(obs.done());
        EXPECT_TRUE(cartStopped);
        EXPECT_EQ(cartLeft, stopFirst);
        EXPECT_EQ(obs.statuses().value(0), "Playing: " + a);
    }
}

// A cart over the programme outlives the AutoCart run it played over; another cart started then
// takes its place, as it would during the run: the two never sound together.
TEST_F(PlayerTest, AnotherCartTakesThePlaceOfTheCartOverTheProgramme) {
    DeckOf(w)->CartsOverProgramme = true;
    QString a = Wav("a.wav", 1.5), c1 = Wav("c1.wav", 2.0), c2 = Wav("c2.wav", 0.3);
    SetList(0, {a});
    SetList(1, {c1});
    SetList(2, {c2});
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    bool alone = false;
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; }, [&] { PressKey(Qt::Key_F6); })
        .when([&] { return DeckOf(w)->CartWave->WaveState() == 1; },
              [&] {
                  QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
                  PressKey(Qt::Key_F7);
              })
        .when(
            [&] { return DeckOf(w)->PlayingList == "cart2" && DeckOf(w)->Wave1->WaveState() == 1; },
            [&] {
                alone = DeckOf(w)->OverCart.isEmpty() && DeckOf(w)->CartWave->WaveState() != 1;
            });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    WaitIdle();
    EXPECT_TRUE(obs.done());
    EXPECT_TRUE(alone);
}
