// The run on air while the operator does other things: dialogs open over it, the list editor,
// group changes with an autosave, seek drags, damaged and vanishing files on the way.
#include "playerfixture.h"

#include "audiofixtures.h"
#include "clock.h"
#include "frmadd.h"
#include "global.h"
#include "msgbox.h"
#include "settings.h"
#include "statusbar.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

QString DayLogLine(const QString& path) {
    return "  " + path;
}

} // namespace

// A modal dialog opened while the AutoCart list plays leaves the run going: the next file starts
// on time, the day log gets its line, and the run ends under the dialog as usual.
TEST_F(PlayerTest, DialogsOpenedOnAirLeaveTheRunGoing) {
    const struct {
        const char* name;
        std::function<QAction*(frmJinglox*)> item;
    } dialogs[] = {
        {"Preferences", [](frmJinglox* f) { return Ui<QAction>(f, "mnuOptionsPreferences"); }},
        {"AutoRecover", [](frmJinglox* f) { return Ui<QAction>(f, "mnuOptionsAutoRecover"); }},
        {"list editor", [](frmJinglox* f) { return Ui<QAction>(f, "mnuEditAutoCart"); }},
        {"Edit Cart 1", [](frmJinglox* f) { return Ui<QAction>(f, "mnuEditCart1"); }},
        {"About", [](frmJinglox* f) { return Ui<QAction>(f, "mnuHelpAbout"); }},
    };
    const QString a = Wav("a.wav", 0.4), b = Wav("b.wav", 0.3);
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        DeckOf(w)->LoggingOn = true; // closing Preferences reads it back from the settings
        QFile::remove(DayLogPath(Now().date()));
        SetList(0, {a, b});
        bool ranUnder = false, openedOnAir = false;
        QTimer poll;
        QDeadlineTimer deadline(8000);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // The whole run, to its end line, goes by under the dialog.
            ranUnder =
                !w->IsOnAir() && CountLines(DayLogPath(Now().date()), "[AutoCart Ended") == 1;
            if (ranUnder || deadline.hasExpired())
                modal->close();
        });
        poll.start(5);
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
                 [&] {
                     openedOnAir = w->IsOnAir();
                     d.item(w.get())->trigger();
                 });
        // A click: after a dialog the window need not be the active one that takes F5.
        QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
        WaitIdle();
        ASSERT_TRUE(
            WaitUntil([&] { return obs.done() && !QApplication::activeModalWidget(); }, 10000));
        EXPECT_TRUE(openedOnAir);
        EXPECT_TRUE(ranUnder);
        const QStringList day = LogLines(DayLogPath(Now().date()));
        ASSERT_EQ(day.size(), 5) << day.join("|").toStdString();
        EXPECT_TRUE(day[2].endsWith(DayLogLine(b)));
        EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    }
}

// A message box left open on air (Total AutoCart Time, Ctrl+T) leaves the run going: the box
// waits in an event loop of its own, as a real one does, and the run ends under it.
TEST_F(PlayerTest, MessageBoxOpenOnAirLeavesTheRunGoing) {
    const QString a = Wav("a.wav", 0.4), b = Wav("b.wav", 0.3);
    DeckOf(w)->LoggingOn = true;
    LoadAutoCart({{a, b}});
    bool shown = false, ranUnder = false;
    SetMsgBoxHandler([&](const QString& text, int, const QString&) {
        shown = text.contains("Total Autocart Length =");
        QEventLoop open;
        QTimer poll;
        QDeadlineTimer deadline(8000);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!w->IsOnAir() || deadline.hasExpired())
                open.quit();
        });
        poll.start(5);
        open.exec();
        ranUnder = !w->IsOnAir();
        return int(vbOK);
    });
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
             [&] { QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier); });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return obs.done() && !w->IsOnAir(); }, 10000));
    SetMsgBoxHandler({});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ranUnder);
    const QStringList day = LogLines(DayLogPath(Now().date()));
    ASSERT_EQ(day.size(), 5) << day.join("|").toStdString();
    EXPECT_TRUE(day[2].endsWith(DayLogLine(b)));
}

// Done in the list editor during a run appends to the playing list and its total, and the run
// plays the added file after the one that plays.
TEST_F(PlayerTest, ListEditorDoneDuringARunAppendsToThePlayingList) {
    const QString a = Wav("a.wav", 0.5), b = Wav("b.wav", 0.3);
    SetList(0, {a});
    QTimer poll;
    bool added = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<frmAdd*>(QApplication::activeModalWidget());
        if (!editor || added)
            return;
        added = true;
        editor->List1->addItem(b);
        editor->List1NoPath->addItem("b.wav");
        QTest::mouseClick(editor->cmdDone, Qt::LeftButton);
    });
    poll.start(5);
    float totalAfterDone = -1;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    // The added file is measured off the window's thread: the total follows when it arrives.
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
             [&] { Ui<QAction>(w, "mnuEditAutoCart")->trigger(); })
        .when([&] { return added && DeckOf(w)->TotalRemaining > 790; },
              [&] { totalAfterDone = DeckOf(w)->TotalRemaining; });
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(added);
    EXPECT_NEAR(totalAfterDone, 800, 2);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + a, "Playing: " + b, "Ready."}));
}

// An autosave that fires while a group is loaded writes AutoSequence as the window shows it.
TEST_F(PlayerTest, AutosaveDuringAGroupChangeWritesTheAutoSequenceShown) {
    const QString g1 = Wav("g1.wav", 0.2), g2 = Wav("g2.wav", 0.2);
    QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
    LoadAutoCart({{g1}, {g2}});
    bool saved = false;
    QObject::connect(Ui<QListWidget>(w, "lstAutoCart")->model(), &QAbstractItemModel::rowsInserted,
                     w.get(), [&] {
                         if (!saved) {
                             saved = true;
                             RunAutoSave(w);
                         }
                     });
    PickGroup(w, 2);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(Ui<QCheckBox>(w, "chkAutoSeq")->isChecked());
    EXPECT_EQ(ReadINI(AutoSaveLayoutPath(), "Options", "AutoSequence", ""), "True");
    EXPECT_FALSE(w->IsOnAir()); // picking a group shows it and starts nothing
}

// A seek drag moves within the file it began on: dragged to the end, the file ends and the next
// one plays from its start while the thumb is still held and moved.
TEST_F(PlayerTest, SeekDragStaysWithinItsFile) {
    const QString a = Wav("a.wav", 1.2), b = Wav("b.wav", 1.5);
    SetList(0, {a, b});
    bool nextLeftAlone = false;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
             [&] {
                 Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(true);
                 Ui<QScrollBar>(w, "scrlSoundFile")
                     ->setValue(Ui<QScrollBar>(w, "scrlSoundFile")->maximum());
             })
        .when([&] { return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + b; },
              [&] {
                  Ui<QScrollBar>(w, "scrlSoundFile")->setValue(0);
                  Ui<QScrollBar>(w, "scrlSoundFile")->setValue(1);
                  nextLeftAlone = !DeckOf(w)->Seeking && DeckOf(w)->Wave1->WaveState() == 1 &&
                                  !DeckOf(w)->tmrScrollDelay->isActive();
                  Ui<QScrollBar>(w, "scrlSoundFile")->setSliderDown(false);
                  QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
              });
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(obs.done());
    EXPECT_TRUE(nextLeftAlone);
}

// A file that ends long before its measured length (its header promises 3 s, it holds 0.3 s)
// leaves the Total countdown to the files that remain, and no countdown shows less than zero.
TEST_F(PlayerTest, CountdownsFollowTheFilesThatRemain) {
    const QString cut = QDir(audio).filePath("cut.wav");
    WriteBytes(cut, WavBytes(3.0, 44100, 2, 16, 440).left(44 + 44100 * 4 * 3 / 10));
    const QString b = Wav("b.wav", 0.8);
    SetList(0, {cut, b});
    float totalAtB = -1;
    QString clampedText;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + b; },
             [&] {
                 totalAtB = DeckOf(w)->TotalRemaining;
                 // As if the list had been measured short: the countdown stops at zero.
                 DeckOf(w)->TotalRemaining = 0;
             })
        .when([&] { return DeckOf(w)->Wave1->WavePosition() > 300; },
              [&] {
                  DeckOf(w)->tmrCountDown_Timer();
                  clampedText = Ui<QLabel>(w, "lblTotalTime")->text();
              });
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_NEAR(totalAtB, 800, 2);
    EXPECT_EQ(clampedText, FormatTime(0));
}

// Bad files on the way neither stall nor stop the run: the next file deleted after it was
// prepared, and an MP3 whose data turns to noise part way.
TEST_F(PlayerTest, BadNextFilesDoNotStallTheRun) {
    const QString a = Wav("a.wav", 0.5), b = Wav("b.wav", 0.3), c = Wav("c.wav", 0.3);
    QByteArray mp3 = ReadBytes(Mp3("m.mp3", 1.0));
    QByteArray noise(20000, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& ch : noise)
        ch = char(rng.bounded(256));
    const QString damaged = QDir(audio).filePath("damaged.mp3");
    WriteBytes(damaged, mp3.left(mp3.size() / 3) + noise);
    SetList(0, {a, b, damaged, c});
    bool deleted = false;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->State().nextPath == b; }, [&] { deleted = QFile::remove(b); });
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(deleted);
    const QStringList seen = obs.statuses();
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.mid(seen.size() - 2), QStringList({"Playing: " + c, "Ready."}));
}

// An entry that cannot be played, last in its group, is passed over; the chain goes on to the
// next group without a stop.
TEST_F(PlayerTest, UnplayableLastEntryOfAGroupHandsOverToTheNext) {
    const QString a = Wav("a.wav", 0.3), x = Wav("x.wav", 0.3);
    // A file of a kind the player does not play: it is there, and it measures 0 without a word.
    const QString bad = QDir(audio).filePath("jingle.ogg");
    WriteBytes(bad, QByteArray(3000, 'x'));
    DeckOf(w)->LoggingOn = true;
    QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
    LoadAutoCart({{a, bad}, {x}});
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + a, "Playing: " + x, "Ready."}));
    const QStringList day = LogLines(DayLogPath(Now().date()));
    EXPECT_TRUE(day.contains("Did Not Play '" + bad + "' -File Could Not Be Played."))
        << day.join("|").toStdString();
    EXPECT_EQ(CountLines(DayLogPath(Now().date()), "[AutoCart Started"), 2);
}
