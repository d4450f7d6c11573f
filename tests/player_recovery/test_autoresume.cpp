// AutoResume inside the player's start-up after an abnormal end, and the playback status saves,
// checked through the window, the resume file and the day log.
#include "analysiscache.h"
#include "audiofixtures.h"
#include "clock.h"
#include "global.h"
#include "playerfixture.h"
#include "settings.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A programme of two groups: group 1 holds a.wav and b.wav (2 s each), group 2 c.wav (2 s) and
// d.wav (5 s). The player last ran with group 1 in its list, AutoSequence ticked, and saved
// its status 0.5 s into a.wav at T0.
struct Crashed {
    QString home, audio, acr;
    QDateTime t0 = QDateTime(QDate(2026, 5, 4), QTime(14, 0, 0));

    explicit Crashed(const QString& downTooLong = "1", bool autoResume = true) {
        home = FreshHome();
        audio = TempDir();
        for (auto [name, seconds] :
             {std::pair{"a.wav", 2.0}, {"b.wav", 2.0}, {"c.wav", 2.0}, {"d.wav", 5.0}})
            MakeWav(audio, name, seconds, 8000, 1, 16);
        acr = JoinPath(audio, "show.acr");
        WriteLines(acr, {"[Jinglox AutoCart File]", "[Group 1]", Path("a.wav"), Path("b.wav"), "",
                         "[Group 2]", Path("c.wav"), Path("d.wav"), "", "[End]"});
        WriteLines(JoinPath(home, "~AUTOSAV.LYT"),
                   {"[Header]", "Type=Jinglox Layout File", "[AutoCart]", "FileName=" + acr,
                    "Group Number=1", "File0=" + Path("a.wav"), "File1=" + Path("b.wav"),
                    "[Options]", "AutoSequence=True"});
        WriteLines(JoinPath(home, "Jinglox.ini"),
                   {"[Options]", "Logging=1", "[AutoRecover]",
                    QString("AutoResume=") + (autoResume ? "1" : "0"),
                    "DownTooLong=" + downTooLong});
        WriteLines(JoinPath(home, "~autores.ini"),
                   {"[AutoResume]", "TimeStamp=2026-05-04 14:00:00", "ListIndex= 0",
                    "Position= 500", "AutoCartFile=" + acr, "GroupNum= 1"});
    }
    QString Path(const QString& name) const { return JoinPath(audio, name); }
    QString Resume(const QString& key) const {
        return RawIniValue(JoinPath(home, "~autores.ini"), key);
    }
    QString Log() const { return DayLogText(JoinPath(home, "Logs")); }
    // Starts the player downSeconds after the status save and notes what the resumed run
    // plays first, then stops it.
    struct Seen {
        bool played = false;
        QString group, entry;
        int selected = -1;
        int position = -1;
    };
    Seen StartAfter(int downSeconds, const std::function<void(frmJinglox&)>& alsoDo = {}) {
        SetClockForTest(t0.addSecs(downSeconds));
        Seen seen;
        auto w = StartPlayer([&](frmJinglox& p) {
            seen.played = true;
            seen.group = Ui<QComboBox>(p, "cboGroupNum")->currentText();
            seen.selected = Ui<QListWidget>(p, "lstAutoCart")->currentRow();
            seen.entry = Ui<QListWidget>(p, "lstAutoCart")->currentItem()
                             ? Ui<QListWidget>(p, "lstAutoCart")->currentItem()->text()
                             : "";
            seen.position = DeckOf(p)->Wave1->WavePosition();
            if (alsoDo)
                alsoDo(p);
            QTest::mouseClick(Ui<QPushButton>(p, "cmdStop"), Qt::LeftButton);
        });
        SetClockForTest(QDateTime());
        return seen;
    }
};

const QString DownFor = "  Message: Autoresume - System has been down for ";

} // namespace

// 6 s after the save: 1.5 s left of a.wav, all of b.wav, all of c.wav, so d.wav of group 2
// sounds 0.5 s in; the group is loaded into the list before the run starts there.
TEST(AutoResume, ResumesInTheFollowingGroup) {
    Crashed c;
    const auto seen = c.StartAfter(6);
    ASSERT_TRUE(seen.played);
    EXPECT_EQ(seen.group, "2");
    EXPECT_EQ(seen.selected, 1);
    EXPECT_EQ(seen.entry, c.Path("d.wav"));
    EXPECT_GE(seen.position, 500);
    EXPECT_EQ(c.Resume("RecoverPosition"), " 500");
    EXPECT_TRUE(c.Log().contains(DownFor + " 0:00:06")) << c.Log().toStdString();
    EXPECT_TRUE(c.Log().contains("  " + c.Path("d.wav")));
    EXPECT_FALSE(c.Log().contains("  " + c.Path("c.wav")));
}

// 1 s after the save the same file goes on 1.5 s in; 2 s after, b.wav 0.5 s in.
TEST(AutoResume, ResumesInTheRestoredList) {
    for (auto [down, file, row, position] :
         {std::tuple{1, "a.wav", 0, " 1500"}, std::tuple{2, "b.wav", 1, " 500"}}) {
        SCOPED_TRACE(down);
        Crashed c;
        const auto seen = c.StartAfter(down);
        ASSERT_TRUE(seen.played);
        EXPECT_EQ(seen.group, "1");
        EXPECT_EQ(seen.selected, row);
        EXPECT_EQ(seen.entry, c.Path(file));
        EXPECT_EQ(c.Resume("RecoverPosition"), position);
    }
}

// With cue points the downtime is counted in time on air. a.wav and b.wav sound from 0.4 s to
// 1.6 s: the save 0.5 s into a.wav leaves 1.1 s of it on air, so 2 s later b.wav sounds 0.9 s
// past its first sound, 1.3 s into the file (counted in file time, b.wav would start at 0.5 s).
TEST(AutoResume, CountsTheTimeOnAirOfTrimmedFiles) {
    Crashed c;
    {
        AnalysisCache cache(AnalysisCache::DefaultPath());
        FileAnalysis padded;
        padded.LengthMs = 2000;
        padded.CueInMs = 400;
        padded.CueOutMs = padded.SegueMs = 1600;
        padded.IntegratedLufs = padded.TruePeakDbtp = -INFINITY;
        cache.Store(c.Path("a.wav"), padded);
        cache.Store(c.Path("b.wav"), padded);
        ASSERT_TRUE(cache.Save());
    }
    const auto seen = c.StartAfter(2);
    ASSERT_TRUE(seen.played);
    EXPECT_EQ(seen.entry, c.Path("b.wav"));
    EXPECT_EQ(c.Resume("RecoverPosition"), " 1300");
    EXPECT_GE(seen.position, 1300);
}

// Killed within a second of a group change: the layout still holds the group before, the
// status the new one; the status's group is the one that goes on.
TEST(AutoResume, StatusAheadOfTheLayout) {
    Crashed c;
    WriteLines(JoinPath(c.home, "~autores.ini"),
               {"[AutoResume]", "TimeStamp=2026-05-04 14:00:00", "ListIndex= 0", "Position= 0",
                "AutoCartFile=" + c.acr, "GroupNum= 2"});
    const auto seen = c.StartAfter(3);
    ASSERT_TRUE(seen.played);
    EXPECT_EQ(seen.group, "2");
    EXPECT_EQ(seen.entry, c.Path("d.wav"));
    EXPECT_EQ(c.Resume("RecoverPosition"), " 1000");
}

// The restored layout names another AutoCart file than the status, or none: the walk through
// the following groups reads the file the status names, which is loaded for the group found;
// past its end the operator's choice is carried out and logged.
TEST(AutoResume, WalksTheFileTheStatusNames) {
    for (bool otherLoaded : {true, false}) {
        SCOPED_TRACE(otherLoaded ? "another file loaded" : "no file loaded");
        auto crash = [&](const QString& downTooLong) {
            auto c = std::make_unique<Crashed>(downTooLong);
            const QString other = JoinPath(c->audio, "other.acr");
            WriteLines(other, {"[Jinglox AutoCart File]", "[Group 1]", c->Path("a.wav"),
                               c->Path("b.wav"), "", "[End]"});
            WriteLines(JoinPath(c->home, "~AUTOSAV.LYT"),
                       {"[Header]", "Type=Jinglox Layout File", "[AutoCart]",
                        otherLoaded ? "FileName=" + other : QString(), "Group Number=1",
                        "File0=" + c->Path("a.wav"), "File1=" + c->Path("b.wav"), "[Options]",
                        "AutoSequence=True"});
            return c;
        };
        auto c = crash("1");
        QString loaded;
        const auto seen = c->StartAfter(6, [&](frmJinglox& p) { loaded = AutoCartShown(p); });
        ASSERT_TRUE(seen.played);
        EXPECT_EQ(seen.group, "2");
        EXPECT_EQ(seen.entry, c->Path("d.wav"));
        EXPECT_EQ(loaded, c->acr);
        EXPECT_EQ(c->Resume("RecoverPosition"), " 500");

        c = crash("1");
        EXPECT_FALSE(c->StartAfter(60).played);
        EXPECT_TRUE(
            c->Log().contains("  Message: Downtime exceeded remaining play time - Play stopped."))
            << c->Log().toStdString();
    }
}

// Longer down than the whole file still holds (10.5 s): the operator's choice decides.
TEST(AutoResume, DowntimeTooLong) {
    {
        SCOPED_TRACE("just stop");
        Crashed c("1");
        EXPECT_FALSE(c.StartAfter(60).played);
        EXPECT_TRUE(c.Log().contains(DownFor + " 0:01:00"));
        EXPECT_TRUE(
            c.Log().contains("  Message: Downtime exceeded remaining play time - Play stopped."));
        EXPECT_EQ(c.Resume("RecoverPosition"), "<none>");
    }
    {
        SCOPED_TRACE("start over at group 1");
        Crashed c("2");
        const auto seen = c.StartAfter(60);
        ASSERT_TRUE(seen.played);
        EXPECT_EQ(seen.group, "1");
        EXPECT_EQ(seen.entry, c.Path("a.wav"));
        EXPECT_LT(seen.position, 500);
        EXPECT_EQ(c.Resume("RecoverPosition"), "<none>");
    }
    {
        // Without an AutoCart file, starting over is the restored list from its top.
        SCOPED_TRACE("start over, no AutoCart file");
        Crashed c("2");
        WriteLines(JoinPath(c.home, "~AUTOSAV.LYT"),
                   {"[Header]", "Type=Jinglox Layout File", "[AutoCart]",
                    "File0=" + c.Path("b.wav"), "File1=" + c.Path("a.wav"), "[Options]",
                    "AutoSequence=False"});
        const auto seen = c.StartAfter(60);
        ASSERT_TRUE(seen.played);
        EXPECT_EQ(seen.entry, c.Path("b.wav"));
        EXPECT_EQ(c.Resume("RecoverPosition"), "<none>");
    }
    {
        SCOPED_TRACE("start from the last position");
        Crashed c("3");
        const auto seen = c.StartAfter(3600);
        ASSERT_TRUE(seen.played);
        EXPECT_EQ(seen.group, "1");
        EXPECT_EQ(seen.entry, c.Path("a.wav"));
        EXPECT_GE(seen.position, 500);
        EXPECT_EQ(c.Resume("RecoverPosition"), " 500");
    }
}

// With recovery switched off, or without a readable time, a stale resume file plays nothing
// and writes nothing to the log.
TEST(AutoResume, NothingWithoutRecoveryOrTime) {
    {
        Crashed c("1", false);
        EXPECT_FALSE(c.StartAfter(1).played);
        EXPECT_FALSE(c.Log().contains("Autoresume"));
    }
    {
        Crashed c;
        WriteLines(JoinPath(c.home, "~autores.ini"), {"[AutoResume]", "TimeStamp=yesterday"});
        EXPECT_FALSE(c.StartAfter(1).played);
        EXPECT_FALSE(c.Log().contains("Autoresume"));
    }
    {
        // A resume file naming a group and an entry that are gone.
        Crashed c;
        WriteLines(JoinPath(c.home, "~autores.ini"),
                   {"[AutoResume]", "TimeStamp=2026-05-04 14:00:00", "ListIndex= 9",
                    "Position= 99999", "AutoCartFile=" + c.acr, "GroupNum= 40"});
        EXPECT_FALSE(c.StartAfter(5).played);
        EXPECT_TRUE(c.Log().contains("Play stopped."));
    }
}

// A status save during a run records the playing entry and position, the file and the group;
// while the file is paused, or nothing plays, the position is 0.
TEST(AutoResume, StatusSavedWhilePlaying) {
    Crashed c;
    QStringList playing, paused;
    auto status = [&] {
        return QStringList{c.Resume("TimeStamp"), c.Resume("ListIndex"), c.Resume("Position"),
                           c.Resume("AutoCartFile"), c.Resume("GroupNum")};
    };
    int position = 0;
    const auto seen = c.StartAfter(2, [&](frmJinglox& p) { // b.wav from 0.5 s
        ASSERT_TRUE(WaitUntil([&] { return DeckOf(p)->Wave1->WavePosition() >= 800; }));
        DeckOf(p)->SaveResumeStatus(); // as its timer does
        position = DeckOf(p)->Wave1->WavePosition();
        DeckOf(p)->FinishWrites(); // the status is written off the window's thread
        playing = status();
        QTest::mouseClick(Ui<QPushButton>(p, "cmdPause"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return DeckOf(p)->Wave1->WaveState() == 2; }));
        DeckOf(p)->SaveResumeStatus(); // as its timer does
        DeckOf(p)->FinishWrites();
        paused = status();
    });
    ASSERT_TRUE(seen.played);
    ASSERT_EQ(playing.size(), 5);
    EXPECT_TRUE(playing[0].startsWith("2026-05-04 14:00:0")) << playing[0].toStdString();
    EXPECT_EQ(playing[1], " 1");
    EXPECT_GE(Val(playing[2]), 800);
    EXPECT_LE(Val(playing[2]), position);
    EXPECT_TRUE(playing[2].startsWith(' '));
    EXPECT_EQ(playing[3], c.acr);
    EXPECT_EQ(playing[4], " 1");
    EXPECT_EQ(paused.value(2), " 0");
    // Every key is kept beside the others, RecoverPosition included.
    EXPECT_EQ(c.Resume("RecoverPosition"), " 500");
}

// AutoResume switched on while an AutoCart run plays saves the status at once and from then on,
// so that a crash before the first timed save still resumes this run.
TEST(AutoResume, SwitchedOnDuringARunSavesAtOnce) {
    Crashed c("1", false);
    const QString resumeFile = JoinPath(c.home, "~autores.ini");
    QFile::remove(resumeFile);
    auto w = StartPlayer();
    w->cmdAutoCartPlay_Click();
    ASSERT_TRUE(WaitUntil([&] { return DeckOf(w)->Wave1->WavePosition() >= 300; }));
    EXPECT_FALSE(QFile::exists(resumeFile));
    WriteINI(w->SettingsFile(), "AutoRecover", "AutoResume", "1");
    DeckOf(w)->SettingsChanged(); // as the AutoRecover settings dialog's OK does
    DeckOf(w)->FinishWrites();
    EXPECT_EQ(c.Resume("ListIndex"), " 0");
    EXPECT_GE(Val(c.Resume("Position")), 300);
    EXPECT_EQ(c.Resume("AutoCartFile"), c.acr);
    EXPECT_TRUE(DeckOf(w)->tmrAutoResume->isActive());
    w->cmdStop_Click();
    EXPECT_FALSE(DeckOf(w)->tmrAutoResume->isActive());
}

// A resumed run that finds nothing it can play leaves no resume pending: the operator's next
// Play starts at the top and the AutoSequence hand-over is not held back.
TEST(AutoResume, NothingPlayableLeavesNoResumePending) {
    Crashed c;
    WriteINI(JoinPath(c.home, "Jinglox.ini"), "AutoRecover", "Start At Last", "1");
    QFile::remove(c.Path("a.wav"));
    QFile::remove(c.Path("b.wav"));
    SetClockForTest(c.t0.addSecs(1));
    auto w = StartPlayer();
    SetClockForTest(QDateTime());
    EXPECT_EQ(c.Resume("RecoverPosition"), " 500");
    // The sequence went on to group 2 and played it.
    EXPECT_TRUE(WaitUntil([&] { return c.Log().contains(c.Path("d.wav")); }, 20000))
        << c.Log().toStdString();
    EXPECT_FALSE(DeckOf(w)->Resuming);
}

// A save with nothing selected and nothing playing writes entry "0" and position 0. A value
// that cannot be stored (a line break in the file name) is reported, not lost in silence; the
// rest of the status is saved.
TEST(AutoResume, StatusSavedWhileIdle) {
    Crashed c("1", false);
    SetClockForTest(c.t0.addSecs(30));
    auto w = StartPlayer();
    DeckOf(w)->GroupLoaded({}, {c.acr + "\nGroupNum= 9", GroupShown(w)}, false);
    {
        ScriptedBoxes boxes;
        boxes.expect("Error writing to INI file!\r\n" + DeckOf(w)->ResumeFile +
                     "\r\nA value or name holds a line break");
        DeckOf(w)->SaveResumeStatus();
        DeckOf(w)->FinishWrites();
        // The failure comes back from the worker as an event.
        EXPECT_TRUE(WaitUntil([&] { return !boxes.seen.isEmpty(); }));
    }
    SetClockForTest(QDateTime());
    EXPECT_EQ(c.Resume("TimeStamp"), "2026-05-04 14:00:30");
    EXPECT_EQ(c.Resume("AutoCartFile"), "<none>");
    EXPECT_EQ(c.Resume("GroupNum"), " 1");
    EXPECT_EQ(c.Resume("ListIndex"), "0");
    EXPECT_EQ(c.Resume("Position"), " 0");
}
