// The AutoCart run as the operator drives it: Play, the displays during the run, the day log and
// ERROR.LOG, Start With Selected File, AutoSequence chains.
#include "playerfixture.h"

#include "audiofixtures.h"
#include "clock.h"
#include "global.h"
#include "mp3control.h"
#include "msgbox.h"
#include "statusbar.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// A log line with "%T" standing for a time of day; the time is returned for range checks.
bool MatchLogLine(const QString& line, const QString& pattern, QTime* time) {
    QString re = "^" + QRegularExpression::escape(pattern) + "$";
    re.replace(QRegularExpression::escape("%T"), "(\\d\\d:\\d\\d:\\d\\d)");
    QRegularExpressionMatch m = QRegularExpression(re).match(line);
    if (!m.hasMatch())
        return false;
    if (time && m.lastCapturedIndex() >= 1)
        *time = QTime::fromString(m.captured(1), "HH:mm:ss");
    return true;
}

// Lines must match the patterns one for one; every time lies in [from, to] (whole seconds).
void ExpectLog(const QStringList& lines, const QStringList& patterns, const QTime& from,
               const QTime& to) {
    ASSERT_EQ(lines.size(), patterns.size()) << lines.join("|").toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        QTime t;
        EXPECT_TRUE(MatchLogLine(lines[i], patterns[i], &t))
            << "line " << i << ": " << lines[i].toStdString() << " vs "
            << patterns[i].toStdString();
        if (t.isValid()) {
            EXPECT_GE(t, QTime(from.hour(), from.minute(), from.second())) << i;
            EXPECT_LE(t, to) << i;
        }
    }
}

} // namespace

// Three WAV files, nothing selected: each is selected in turn in both lists and released when
// done, the caption and status follow, the countdowns fall, and the day log holds the run.
TEST_F(PlayerTest, ThreeFileRunShowsEachFileAndLogsIt) {
    QString a = Wav("a.wav", 1.3), b = Wav("b.wav", 0.3), c = Wav("c.wav", 0.3);
    SetList(0, {a, b, c});
    DeckOf(w)->LoggingOn = true;
    SetClockForTest(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    QTime from = Now().time();

    // On every countdown tick, what the labels show against what is known of the files.
    struct Tick {
        QString fileText, totalText;
        int position;
        float totalRemaining;
        int length;
    };
    std::vector<Tick> ticks;
    QObject::connect(DeckOf(w)->tmrCountDown, &QTimer::timeout, w.get(), [&] {
        if (DeckOf(w)->Wave1->WaveState() == 1) // not in the moment between two files
            ticks.push_back({Ui<QLabel>(w, "lblTimeRemain")->text(),
                             Ui<QLabel>(w, "lblTotalTime")->text(),
                             DeckOf(w)->Wave1->WavePosition(), DeckOf(w)->TotalRemaining,
                             DeckOf(w)->Wave1->WaveLength()});
    });

    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    WaitIdle();
    QTest::qWait(20);
    QTime to = Now().time();

    EXPECT_EQ(obs.statuses(),
              QStringList({"Playing: " + a, "Playing: " + b, "Playing: " + c, "Ready."}));
    const QStringList files = {a, b, c};
    for (const Snapshot& s : obs.trace) {
        int i = files.indexOf(s.status.mid(9));
        if (!s.status.startsWith("Playing: ") || i < 0)
            continue;
        EXPECT_EQ(s.title, "Playing Auto Cart...");
        EXPECT_EQ(s.row, i) << s.status.toStdString();
        EXPECT_EQ(s.twinRow, i);
        EXPECT_FALSE(s.listEnabled);
    }
    EXPECT_EQ(w->windowTitle(), "Jinglox");
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    EXPECT_EQ(Ui<QLabel>(w, "lblTimeRemain")->text(), "");
    EXPECT_EQ(Ui<QLabel>(w, "lblTotalTime")->text(), "");
    EXPECT_TRUE(Ui<QListWidget>(w, "lstAutoCart")->isEnabled());
    EXPECT_TRUE(Ui<QComboBox>(w, "cboGroupNum")->isEnabled());
    EXPECT_EQ(Ui<QPushButton>(w, "cmdAutoCartEdit")->text(), "Edit");
    EXPECT_TRUE(DeckOf(w)->PlayingList.isEmpty());
    EXPECT_TRUE(Ui<QListWidget>(w, "lstAutoCart")->selectedItems().isEmpty());
    EXPECT_TRUE(Ui<QListWidget>(w, "lstAutoCartNoPath")->selectedItems().isEmpty());

    // The file countdown is the time left in the file, the total the time left in the list.
    ASSERT_GE(ticks.size(), 3u);
    for (const Tick& t : ticks) {
        auto near = [](const QString& text, double seconds) {
            return text == FormatTime(seconds) || text == FormatTime(seconds - 0.02) ||
                   text == FormatTime(seconds + 0.02);
        };
        EXPECT_TRUE(near(t.fileText, (t.length - t.position) / 1000.0))
            << t.fileText.toStdString() << " length " << t.length << " position " << t.position;
        EXPECT_TRUE(near(t.totalText, (t.totalRemaining - t.position) / 1000.0))
            << t.totalText.toStdString();
        // From the start of the playing file: a 1.3 s file first, then 0.3 s ones.
        if (t.length == 1300)
            EXPECT_NEAR(t.totalRemaining, 1900, 2);
        else
            EXPECT_TRUE(std::abs(t.totalRemaining - 600) < 2 ||
                        std::abs(t.totalRemaining - 300) < 2)
                << t.totalRemaining;
    }

    ExpectLog(LogLines(DayLogPath(QDate(2026, 3, 4))),
              {"[AutoCart Started at %T on 03-04-2026]", "%T  " + a, "%T  " + b, "%T  " + c,
               "[AutoCart Ended at %T on 03-04-2026]", ""},
              from, to);
    EXPECT_FALSE(QFile::exists(ErrorLogPath()));
}

// With the play log off a run writes no day log at all.
TEST_F(PlayerTest, RunWithLoggingOffWritesNoDayLog) {
    SetList(0, {Wav("a.wav", 0.2)});
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    // The engine's own record may stand beside the logs; no log is there.
    EXPECT_TRUE(QDir(DeckOf(w)->LogDir).entryList({"*.LOG"}, QDir::Files).isEmpty());
}

// Start With Selected File: play begins at the selected entry and the total countdown starts at
// the total less the entries before it.
TEST_F(PlayerTest, StartWithSelectedBeginsAtTheSelectedEntry) {
    // Long files that are never played: only their headers are read.
    QString a = Wav("a.wav", 60, 8000, 1), b = Wav("b.wav", 120, 8000, 1);
    QString c = Wav("c.wav", 0.4);
    SetList(0, {a, b, c});
    DeckOf(w)->StartWithSelected = true;
    Ui<QListWidget>(w, "lstAutoCart")->setCurrentRow(2);

    float firstTotal = -1;
    QString firstTotalText;
    QObject::connect(DeckOf(w)->tmrCountDown, &QTimer::timeout, w.get(), [&] {
        if (firstTotal < 0) {
            firstTotal = DeckOf(w)->TotalRemaining;
            firstTotalText = Ui<QLabel>(w, "lblTotalTime")->text();
        }
    });
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    WaitIdle();
    QTest::qWait(20);

    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + c, "Ready."}));
    EXPECT_NEAR(firstTotal, 400, 2);
    EXPECT_EQ(firstTotalText, FormatTime(0)) << firstTotalText.toStdString();
}

// A file that cannot be played is skipped; where it is recorded depends on the play log.
TEST_F(PlayerTest, UnplayableFilesAreSkippedAndRecorded) {
    struct Case {
        const char* name;
        bool logging;
        int broken; // 0 missing, 1 not audio, 2 neither WAV nor MP3
    };
    const Case cases[] = {
        {"missing, log off", false, 0},    {"missing, log on", true, 0},
        {"not audio, log off", false, 1},  {"not audio, log on", true, 1},
        {"other kind, log off", false, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(DeckOf(w)->LogDir).removeRecursively();
        QString a = Wav("a.wav", 0.2), c = Wav("c.wav", 0.3);
        QString bad = QDir(audio).filePath(k.broken == 2 ? "jingle.ogg" : "bad.wav");
        QFile::remove(bad);
        if (k.broken != 0)
            WriteBytes(bad, "this is not audio");
        {
            // Measuring the list's total tells the operator about a WAV file that is not one.
            ScriptedBoxes boxes;
            if (k.broken == 1)
                boxes.expect("Invalid .WAV file!");
            SetList(0, {a, bad, c});
        }
        DeckOf(w)->LoggingOn = k.logging;

        float totalAtC = -1;
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        obs.when([&] { return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + c; },
                 [&] { totalAtC = DeckOf(w)->TotalRemaining; });
        PressKey(Qt::Key_F5);
        WaitIdle();
        QTest::qWait(20);

        EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + a, "Playing: " + c, "Ready."}));
        EXPECT_NEAR(totalAtC, 300, 2); // the skipped entry takes nothing off the total
        QStringList day = LogLines(DayLogPath(Now().date()));
        QStringList errors = LogLines(ErrorLogPath());
        // A missing file and one that is there but cannot be played are told apart.
        const QString why = k.broken == 0 ? "-File Not Found" : "-File Could Not Be Played";
        if (!k.logging) {
            EXPECT_TRUE(day.isEmpty());
            ASSERT_EQ(errors.size(), 3);
            EXPECT_EQ(errors[0], "Error Playing file '" + bad + "' " + why + "!");
            EXPECT_TRUE(MatchLogLine(
                errors[1], "Error occurred at %T on " + Now().toString("MM-dd-yyyy"), nullptr))
                << errors[1].toStdString();
            EXPECT_EQ(errors[2], "----------");
        } else {
            EXPECT_TRUE(errors.isEmpty());
            // A missing file has its line too, where before it was recorded nowhere.
            ASSERT_EQ(day.size(), 6) << day.join("|").toStdString();
            EXPECT_TRUE(day[1].endsWith("  " + a));
            // Nothing may claim that the broken file went out.
            for (const QString& line : day)
                EXPECT_FALSE(line.endsWith("  " + bad)) << line.toStdString();
            EXPECT_EQ(day[2],
                      "Did Not Play '" + bad + "' " + why + (k.broken == 0 ? " Error." : "."));
        }
    }
}

// A Play command or the joystick while the AutoCart list plays changes nothing.
TEST_F(PlayerTest, PlayWhilePlayingIsIgnored) {
    QString a = Wav("a.wav", 0.6), b = Wav("b.wav", 0.2);
    SetList(0, {a, b});
    DeckOf(w)->LoggingOn = true;
    Ui<QCheckBox>(w, "chkAutoSeq")->setChecked(true);
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
             [&] {
                 PressKey(Qt::Key_F5);
                 w->Button1();
                 QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
             })
        .when([&] { return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + b; },
              [&] { w->Button1(); });
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(obs.done());
    EXPECT_EQ(CountLines(DayLogPath(Now().date()), "[AutoCart Started"), 1);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + a, "Playing: " + b, "Ready."}));
}

// AutoSequence carries the run from group to group; without Continuous AutoSequence it stops
// after the last group with group 1 shown, with it group 1 follows the last group.
TEST_F(PlayerTest, AutoSequenceOverThreeGroups) {
    for (bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "once");
        if (continuous) {
            TearDown();
            SetUp();
        }
        QString g1a = Wav("g1a.wav", 0.2), g1b = Wav("g1b.wav", 0.2);
        QString g2 = Wav("g2.wav", 0.2), g3 = Wav("g3.wav", 0.2);
        DeckOf(w)->LoggingOn = true;
        DeckOf(w)->ContinuousAutoSeq = continuous;
        QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
        ASSERT_TRUE(Ui<QCheckBox>(w, "chkAutoSeq")->isChecked());
        LoadAutoCart({{g1a, g1b}, {g2}, {g3}});
        ASSERT_EQ(Ui<QListWidget>(w, "lstAutoCart")->count(), 2);

        // With the loop, the operator stops group 1 when it comes round again.
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        bool wrapped = false;
        if (continuous) {
            obs.when(
                   [&] { return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + g3; },
                   [] {})
                .when(
                    [&] {
                        return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + g1a;
                    },
                    [&] {
                        wrapped = true;
                        QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
                    });
        }
        PressKey(Qt::Key_F5);
        WaitIdle();
        QTest::qWait(20);

        QStringList played;
        for (const QString& line : LogLines(DayLogPath(Now().date())))
            if (line.contains("  "))
                played << QFileInfo(line.mid(10)).fileName();
        QStringList expected = {"g1a.wav", "g1b.wav", "g2.wav", "g3.wav"};
        if (continuous) {
            expected << "g1a.wav";
            EXPECT_TRUE(wrapped);
            EXPECT_EQ(obs.statuses().mid(obs.statuses().size() - 2),
                      QStringList({"Playing: " + g1a, "Stopped."}));
        }
        EXPECT_EQ(played, expected);
        EXPECT_EQ(CountLines(DayLogPath(Now().date()), "[AutoCart Ended"), continuous ? 4 : 3);
        EXPECT_EQ(Ui<QComboBox>(w, "cboGroupNum")->currentText(), "1");
        ASSERT_EQ(Ui<QListWidget>(w, "lstAutoCart")->count(), 2);
        EXPECT_EQ(Ui<QListWidget>(w, "lstAutoCart")->item(0)->text(), g1a);
        EXPECT_TRUE(DeckOf(w)->SequenceEnd);
        EXPECT_FALSE(DeckOf(w)->StopPressed);
    }
}

// Without AutoSequence a run loads the next group and stops there.
TEST_F(PlayerTest, WithoutAutoSequenceTheNextGroupWaits) {
    QString g1 = Wav("g1.wav", 0.2), g2 = Wav("g2.wav", 0.2);
    LoadAutoCart({{g1}, {g2}});
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    PressKey(Qt::Key_F5);
    WaitIdle();
    QTest::qWait(20);
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + g1, "Ready."}));
    EXPECT_EQ(GroupShown(w), 2);
    EXPECT_EQ(Ui<QListWidget>(w, "lstAutoCart")->item(0)->text(), g2);
}

// The window shows the group the deck read at the run's end: a group added to the file meanwhile
// reaches the selector, and a file gone is told (with an empty list and the sequence ended).
TEST_F(PlayerTest, WindowShowsTheGroupTheDeckRead) {
    const QString g1 = Wav("g1.wav", 0.3), g2 = Wav("g2.wav", 0.2), g3 = Wav("g3.wav", 0.2);
    for (bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "file gone" : "group added");
        if (!AutoCartShown(w).isEmpty()) {
            ScriptedBoxes unload;
            unload.expect("Unload this AutoCart File?\r\n" + AutoCartShown(w), vbYes);
            w->mnuUnloadACRFile_Click();
        }
        const QString acr = LoadAutoCart({{g1}, {g2}});
        ASSERT_EQ(Ui<QComboBox>(w, "cboGroupNum")->count(), 2);
        ScriptedBoxes boxes;
        if (gone)
            boxes.expect("Cannot read the AutoCart file:\r\n" + acr);
        PressKey(Qt::Key_F5);
        ASSERT_TRUE(WaitUntil([&] { return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Playing: " + g1; }));
        if (gone)
            ASSERT_TRUE(QFile::remove(acr));
        else
            WriteBytes(acr, ReadBytes(acr).replace("[End]", "[Group 3]\r\n" + g3.toUtf8() +
                                                                "\r\n\r\n[End]"));
        WaitIdle();
        ASSERT_TRUE(WaitUntil([&] { return GroupShown(w) == 2; }));
        EXPECT_EQ(Ui<QComboBox>(w, "cboGroupNum")->currentText(), "2");
        EXPECT_EQ(Ui<QComboBox>(w, "cboGroupNum")->count(), gone ? 2 : 3);
        EXPECT_EQ(Ui<QListWidget>(w, "lstAutoCart")->count(), gone ? 0 : 1);
        EXPECT_EQ(DeckOf(w)->SequenceEnd, gone);
        DeckOf(w)->SequenceEnd = false;
    }
}

// A warning raised on air does not hold the programme up: a damaged file in the next group is
// reported by its length reader in a box that the chain does not wait for.
TEST_F(PlayerTest, WarningOnAirDoesNotHoldUpTheChain) {
    const QString g1 = Wav("g1.wav", 0.2), g2 = Wav("g2.wav", 0.2);
    const QString bad = QDir(audio).filePath("bad.wav");
    WriteBytes(bad, QByteArray(200, 'x'));
    QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
    LoadAutoCart({{g1}, {bad, g2}});

    // Real boxes from here on; one that waits is recorded and answered by the watchdog.
    SetMsgBoxHandler({});
    QStringList waitedFor;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            waitedFor << box->text();
            box->close();
        }
    });
    watchdog.start(100);
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    PressKey(Qt::Key_F5);
    WaitIdle();
    QTest::qWait(20);
    watchdog.stop();

    EXPECT_EQ(waitedFor, QStringList());
    EXPECT_TRUE(obs.statuses().contains("Playing: " + g2))
        << obs.statuses().join(" | ").toStdString();
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
            ++shown;
            box->close();
        }
    EXPECT_GE(shown, 1);
}

// A chain of groups in which nothing can be played waits between its runs, records each file in
// ERROR.LOG once, and ends at once when AutoSequence is unticked or the window is closed.
TEST_F(PlayerTest, ChainOfUnplayableGroupsNeitherSpinsNorFloods) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "window closed" : "AutoSequence unticked");
        if (close) {
            TearDown();
            SetUp();
        }
        QString m1 = QDir(audio).filePath("gone1.wav"), m2 = QDir(audio).filePath("gone2.wav");
        QString m3 = QDir(audio).filePath("gone3.mp3");
        DeckOf(w)->ContinuousAutoSeq = true;
        QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
        LoadAutoCart({{m1}, {m2, m1}, {m3}});

        // Count the runs by the groups shown; after two rounds, the operator steps in.
        int groupChanges = 0;
        int lastGroup = GroupShown(w);
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
        obs.when(
            [&] {
                if (GroupShown(w) != lastGroup) {
                    lastGroup = GroupShown(w);
                    ++groupChanges;
                }
                return groupChanges >= 5;
            },
            [&] {
                if (close) {
                    unexpectedBoxes.expect("Jinglox is on air. Stop playback and exit?", vbYes);
                    w->close();
                } else {
                    QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
                }
            });
        QElapsedTimer elapsed;
        elapsed.start();
        PressKey(Qt::Key_F5);
        WaitIdle();

        EXPECT_TRUE(obs.done());
        // Each run that found nothing was followed by a pause of a second: no spinning chain.
        EXPECT_LE(groupChanges, elapsed.elapsed() / 1000 + 1);
        QStringList errors = LogLines(ErrorLogPath());
        EXPECT_EQ(errors.size(), 9) << errors.join("|").toStdString();
        EXPECT_EQ(CountLines(ErrorLogPath(), "Error Playing file '" + m1), 1);
        EXPECT_EQ(exited, close);
        EXPECT_EQ(Ui<QCheckBox>(w, "chkAutoSeq")->isChecked(), close);
    }
}

// A resumed run in which nothing could be started leaves no resume behind: the sequence goes on
// with the next group, and a later run starts at its first entry as usual.
TEST_F(PlayerTest, ResumedRunThatPlaysNothingLeavesNoResumeBehind) {
    QString gone = QDir(audio).filePath("gone.wav");
    QString g2a = Wav("g2a.wav", 0.2), g2b = Wav("g2b.wav", 0.2);
    QTest::mouseClick(Ui<QCheckBox>(w, "chkAutoSeq"), Qt::LeftButton);
    LoadAutoCart({{gone}, {g2a, g2b}});
    Ui<QListWidget>(w, "lstAutoCart")->setCurrentRow(0);
    DeckOf(w)->Resuming = true;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    w->Button1();
    EXPECT_FALSE(DeckOf(w)->Resuming);
    WaitIdle();
    EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + g2a, "Playing: " + g2b, "Ready."}));
}

// A new run while a WAV file is paused ends the paused run first (as Stop would), then starts.
TEST_F(PlayerTest, NewRunWhileAWavFileIsPausedStopsItFirst) {
    QString a = Wav("a.wav", 1.0), b = Wav("b.wav", 0.2), c = Wav("c.wav", 0.2);
    SetList(0, {a, b});
    SetList(1, {c});
    DeckOf(w)->LoggingOn = true;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WavePosition() > 100; },
             [&] { QTest::mouseClick(Ui<QPushButton>(w, "cmdPause"), Qt::LeftButton); })
        .when([&] { return DeckOf(w)->Wave1->WaveState() == 2; },
              [&] { QTest::mouseClick(Ui<QPushButton>(w, "cmdCart1Play"), Qt::LeftButton); });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdAutoCartPlay"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        return Ui<StatusBar>(w, "StatusBar1")->panelText(1) == "Ready." &&
               Ui<QListWidget>(w, "lstCart1")->isEnabled() &&
               obs.statuses().contains("Playing: " + c);
    }));
    QTest::qWait(20);
    QStringList seen = obs.statuses();
    // Whether the end of the paused run was seen between the runs is a matter of timing.
    seen.removeAll("Ready.");
    seen.removeAll("Stopped.");
    EXPECT_EQ(seen, QStringList({"Playing: " + a, "Playing: " + c}));
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    EXPECT_EQ(Ui<QPushButton>(w, "cmdPause")->text(), "Pa&use");
    EXPECT_EQ(CountLines(DayLogPath(Now().date()), "[AutoCart"), 2); // one run, started and ended
}

// The day's file is named for every entry: a run across midnight ends in the next day's log.
TEST_F(PlayerTest, RunAcrossMidnightEndsInTheNextDaysLog) {
    QString a = Wav("a.wav", 0.9), b = Wav("b.wav", 0.6);
    SetList(0, {a, b});
    DeckOf(w)->LoggingOn = true;
    SetClockForTest(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 300)));
    PressKey(Qt::Key_F5);
    WaitIdle();

    QStringList before = LogLines(DayLogPath(QDate(2025, 12, 31)));
    QStringList after = LogLines(DayLogPath(QDate(2026, 1, 1)));
    ASSERT_GE(before.size(), 2);
    EXPECT_EQ(before[0], "[AutoCart Started at 23:59:59 on 12-31-2025]");
    EXPECT_EQ(before[1], "23:59:59  " + a);
    ASSERT_GE(after.size(), 2);
    EXPECT_TRUE(
        MatchLogLine(after[after.size() - 2], "[AutoCart Ended at %T on 01-01-2026]", nullptr));
    EXPECT_EQ(after.last(), "");
    EXPECT_EQ(before.size() + after.size(), 5);
    EXPECT_TRUE(QFile::exists(QDir(DeckOf(w)->LogDir).filePath("12-31-25.LOG")));
    EXPECT_TRUE(QFile::exists(QDir(DeckOf(w)->LogDir).filePath("01-01-26.LOG")));
}
