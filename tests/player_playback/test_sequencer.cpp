// The run's decisions without a window or a sound device: a fake output records what the
// sequencer asks of the playback, and the test plays the engine's part by reporting file ends.
#include "asrun.h"
#include "clock.h"
#include "deckworker.h"
#include "runsequencer.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// Records every request as a short text ("start a", "queue b", "take", "drop", "stop").
class FakeOutput : public RunOutput {
public:
    QStringList calls;
    QStringList refused; // names that open but cannot be played
    quint64 tickets = 0; // the last ticket given
    quint64 queuedTicket = 0;
    qint64 remaining = 0; // of the playing file, in ms
    bool queuedBegan = false;
    QList<bool> segues; // of each file queued: whether it was queued as the same run's next
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool held = false;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    // While held, opens (on the worker) wait, as a slow share holds them.
    void Hold(bool on) {
        {
            const std::lock_guard lock(gate->mutex);
            gate->held = on;
        }
        gate->released.notify_all();
    }
    OpenedFile Open(const QString& path) const override {
        std::unique_lock lock(gate->mutex);
        gate->released.wait(lock, [this] { return !gate->held; });
        OpenedFile file;
        file.path = path;
        file.ok = true;
        return file;
    }
    quint64 Start(OpenedFile file, qint64 startMs) override {
        const QString name = QFileInfo(file.path).fileName();
        calls << "start " + name + (startMs ? "@" + QString::number(startMs) : QString());
        return refused.contains(name) ? 0 : ++tickets;
    }
    quint64 Queue(OpenedFile file, bool segue) override {
        const QString name = QFileInfo(file.path).fileName();
        if (refused.contains(name))
            return 0;
        calls << "queue " + name;
        segues << segue;
        return queuedTicket = ++tickets;
    }
    bool QueuedBegan() const override { return queuedBegan; }
    qint64 RemainingMs() const override { return remaining; }
    quint64 TakeQueued() override {
        calls << "take";
        return queuedTicket;
    }
    void DropQueued() override { calls << "drop"; }
    void Stop() override { calls << "stop"; }
};

class SequencerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir();
        logDir = QDir(dir).filePath("Logs");
        SetClockForTest(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
        QObject::connect(&seq, &RunSequencer::EntryStarted, [this](int i, const QString&) {
            events << "started " + QString::number(i);
            totals << seq.TotalRemainingMs();
        });
        QObject::connect(&seq, &RunSequencer::EntryDone,
                         [this](int i) { events << "done " + QString::number(i); });
        QObject::connect(&seq, &RunSequencer::RunEnded, [this](bool played, bool stopped) {
            events
                << QString("ended%1%2").arg(played ? " played" : "").arg(stopped ? " stopped" : "");
            if (onEnded)
                onEnded();
        });
    }
    void TearDown() override { SetClockForTest(QDateTime()); }

    // Files that exist (their content does not matter to the fake output); lengths in ms.
    QString File(const QString& name, qint64 ms = 1000) {
        const QString path = QDir(dir).filePath(name);
        WriteBytes(path, "x");
        lengths[path] = ms;
        return path;
    }
    QString Missing(const QString& name) { return QDir(dir).filePath(name); }
    QStringList DayLog() {
        QString text = QString::fromUtf8(ReadBytes(QDir(logDir).filePath("05-06-26.LOG")));
        text.chop(2);
        return text.isEmpty() ? QStringList() : text.split("\r\n");
    }
    RunSequencer::Options AutoCart(bool dayLog = true) {
        return {true, dayLog, logDir, "autocart", 0};
    }

    QString dir, logDir;
    QHash<QString, qint64> lengths;
    FakeOutput out;
    RunSequencer seq{&out, [this](const QString& p) { return lengths.value(p, 0); }};
    QStringList events;
    QList<qint64> totals;
    std::function<void()> onEnded;
};

} // namespace

// While a file plays the next one is queued; at its end the queued file is taken, never started
// again, and the one after it is queued. The day log follows the files as they sound.
TEST_F(SequencerTest, NextFileIsQueuedAndTakenAtTheEnd) {
    const QString a = File("a.wav", 500), b = File("b.mp3", 300), c = File("c.wav", 200);
    seq.Begin(AutoCart(), {a, b, c}, 0, 0);
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue b.mp3"}));
    EXPECT_EQ(seq.NextPath(), b);
    seq.FileEnded();
    seq.FileEnded();
    EXPECT_EQ(out.calls,
              QStringList({"start a.wav", "queue b.mp3", "take", "queue c.wav", "take"}));
    EXPECT_EQ(seq.NextPath(), QString());
    seq.FileEnded();
    EXPECT_EQ(events, QStringList({"started 0", "done 0", "started 1", "done 1", "started 2",
                                   "done 2", "ended played"}));
    EXPECT_EQ(totals, QList<qint64>({1000, 500, 200}));
    EXPECT_EQ(DayLog(), QStringList({"[AutoCart Started at 07:08:09 on 05-06-2026]",
                                     "07:08:09  " + a, "07:08:09  " + b, "07:08:09  " + c,
                                     "[AutoCart Ended at 07:08:09 on 05-06-2026]", ""}));
}

// A file that cannot be read on in the middle is told in the day log, after its own line, and
// in ERROR.LOG; the run goes on with the next file at its end. The error of another start (a
// file that no longer sounds) is not this file's.
TEST_F(SequencerTest, ReadErrorIsLoggedInBothLogs) {
    const QString a = File("a.wav", 500), b = File("b.wav", 300);
    seq.Begin(AutoCart(), {a, b}, 0, 0);
    seq.ReadFailed(99, "stale");
    seq.ReadFailed(1, "Input/output error");
    seq.Ended(1);
    const QString told = "'" + a + "' could not be read (Input/output error)";
    EXPECT_EQ(DayLog().mid(1, 3),
              QStringList({"07:08:09  " + a, "07:08:09  [" + told + "]", "07:08:09  " + b}));
    const QString errors = QString::fromUtf8(ReadBytes(QDir(logDir).filePath("ERROR.LOG")));
    EXPECT_TRUE(errors.startsWith("Error Playing file " + told + "\r\n")) << errors.toStdString();
}

// Entries that cannot be played are found while the file before them plays and passed over; the
// file after them is queued all the same. Each is recorded when the run reaches it, a missing
// file and one that cannot be played in their own words, in the day log or ERROR.LOG.
TEST_F(SequencerTest, UnplayableEntriesArePassedOverAndRecorded) {
    for (bool dayLog : {true, false}) {
        SCOPED_TRACE(dayLog ? "day log" : "ERROR.LOG");
        QDir(logDir).removeRecursively();
        out.calls.clear();
        const QString a = File("a.wav"), gone = Missing("gone.wav"), bad = File("bad.wav");
        const QString c = File("c.wav");
        out.refused = {"bad.wav"};
        seq.ForgetUnplayable();
        seq.Begin(AutoCart(dayLog), {a, gone, bad, c}, 0, 0);
        EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue c.wav"}));
        // Nothing is recorded before the run gets there.
        EXPECT_EQ(DayLog().size(), dayLog ? 2 : 0);
        seq.FileEnded();
        seq.FileEnded();
        if (dayLog) {
            EXPECT_EQ(
                DayLog().mid(1, 4),
                QStringList({"07:08:09  " + a, "Did Not Play '" + gone + "' -File Not Found Error.",
                             "Did Not Play '" + bad + "' -File Could Not Be Played.",
                             "07:08:09  " + c}));
        } else {
            const QString errors = QString::fromUtf8(ReadBytes(QDir(logDir).filePath("ERROR.LOG")));
            EXPECT_TRUE(errors.startsWith("Error Playing file '" + gone + "' -File Not Found!"));
            EXPECT_TRUE(
                errors.contains("Error Playing file '" + bad + "' -File Could Not Be Played!"));
        }
    }
}

// Skip and Stop drop the prepared file; Skip starts the next entry itself. A change to the list,
// or Pause and seek, prepare again.
TEST_F(SequencerTest, SkipStopAndListChangesPrepareAgain) {
    const QString a = File("a.wav", 400), b = File("b.wav", 300), c = File("c.wav", 200);
    seq.Begin(AutoCart(false), {a}, 0, 0);
    EXPECT_EQ(out.calls, QStringList({"start a.wav"}));
    // The list editor appends while a plays: b is prepared, and the total follows.
    seq.SetEntries({a, b, c});
    EXPECT_EQ(seq.TotalRemainingMs(), 900);
    seq.Reprepare();
    seq.Skip();
    seq.Stop();
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue b.wav", "drop", "queue b.wav", "drop",
                                      "start b.wav", "queue c.wav", "drop"}));
    EXPECT_EQ(events, QStringList({"started 0", "done 0", "started 1", "ended played stopped"}));
    // A file end after the run is over changes nothing.
    seq.FileEnded();
    EXPECT_EQ(events.size(), 4);
}

// A resume starts its first playable file at the recorded position; a run with a selected entry
// begins there, its total counted from there.
TEST_F(SequencerTest, FirstFileStartsWhereTheRunBegins) {
    const QString a = File("a.wav", 400), gone = Missing("gone.wav"), c = File("c.wav", 200);
    seq.Begin(AutoCart(false), {a, gone, c}, 1, 1500);
    EXPECT_EQ(out.calls, QStringList({"start c.wav@1500"}));
    EXPECT_EQ(totals, QList<qint64>({200}));
}

// The last file of a group hands over to the first playable file of the next group without a
// gap: it was queued while the last one played and is taken by the next run. An unplayable entry
// last in the group, or first in the next, is passed over and recorded by its own run.
TEST_F(SequencerTest, LastFileHandsOverToTheNextRun) {
    const QString a = File("a.wav"), bad = File("bad.wav"), gone = Missing("gone.wav");
    const QString x = File("x.wav"), y = File("y.wav");
    out.refused = {"bad.wav"};
    seq.FollowingEntries = [&] { return [=] { return QStringList({gone, x, y}); }; };
    onEnded = [&] {
        seq.FollowingEntries = {};
        seq.Begin(AutoCart(), {gone, x, y}, 0, 0);
    };
    seq.Begin(AutoCart(), {a, bad}, 0, 0);
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue x.wav"}));
    seq.FileEnded();
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue x.wav", "take", "queue y.wav"}));
    EXPECT_EQ(events, QStringList({"started 0", "done 0", "ended played", "started 1"}));
    EXPECT_EQ(
        DayLog(),
        QStringList({"[AutoCart Started at 07:08:09 on 05-06-2026]", "07:08:09  " + a,
                     "Did Not Play '" + bad + "' -File Could Not Be Played.",
                     "[AutoCart Ended at 07:08:09 on 05-06-2026]", "",
                     "[AutoCart Started at 07:08:09 on 05-06-2026]",
                     "Did Not Play '" + gone + "' -File Not Found Error.", "07:08:09  " + x}));
}

// A file that began for a next run that does not come (the chain ended), or that the next run's
// list no longer holds, is silenced; the list decides what plays.
TEST_F(SequencerTest, FileForANextRunThatDoesNotTakeItIsSilenced) {
    const QString a = File("a.wav"), x = File("x.wav"), z = File("z.wav");
    seq.FollowingEntries = [&] { return [=] { return QStringList({x}); }; };
    seq.Begin(AutoCart(false), {a}, 0, 0);
    seq.FileEnded();
    EXPECT_EQ(out.calls.mid(1), QStringList({"queue x.wav", "take", "stop"}));

    out.calls.clear();
    onEnded = [&] {
        seq.FollowingEntries = {};
        seq.Begin(AutoCart(false), {z}, 0, 0);
    };
    seq.Begin(AutoCart(false), {a}, 0, 0);
    seq.FileEnded();
    EXPECT_EQ(out.calls,
              QStringList({"start a.wav", "queue x.wav", "take", "stop", "start z.wav"}));
}

// A file that began for a next run whose list is still being read plays on until that run takes
// it; it stops when no run comes after all. Ended meanwhile, it counts as played, and the run
// goes on after it.
TEST_F(SequencerTest, FileForARunStillBeingReadWaitsForIt) {
    const QString a = File("a.wav"), x = File("x.wav"), y = File("y.wav");
    enum class Meanwhile { Nothing, FileEnds, NoRunComes };
    for (Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::FileEnds, Meanwhile::NoRunComes}) {
        SCOPED_TRACE(int(meanwhile));
        out.calls.clear();
        events.clear();
        seq.FollowingEntries = [&] { return [=] { return QStringList({x, y}); }; };
        onEnded = [&] { seq.AwaitRun(); };
        seq.Begin(AutoCart(false), {a}, 0, 0);
        seq.FileEnded();
        EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue x.wav", "take"}));
        EXPECT_TRUE(seq.Carrying());
        onEnded = {};
        seq.FollowingEntries = {};
        if (meanwhile == Meanwhile::NoRunComes) {
            seq.DropCarried();
            EXPECT_EQ(out.calls.last(), "stop");
            continue;
        }
        if (meanwhile == Meanwhile::FileEnds)
            seq.Ended(out.queuedTicket);
        events.clear();
        seq.Begin(AutoCart(false), {x, y}, 0, 0);
        EXPECT_FALSE(out.calls.contains("stop"));
        EXPECT_FALSE(out.calls.contains("start x.wav"));
        if (meanwhile == Meanwhile::FileEnds)
            EXPECT_EQ(events, QStringList({"started 0", "done 0", "started 1"}));
        else
            EXPECT_EQ(events, QStringList({"started 0"}));
        seq.Stop();
    }
}

// Runs in a row that find nothing record each file once; a run that plays clears the record.
TEST_F(SequencerTest, UnplayableFileIsRecordedOnceWhileNothingPlays) {
    const QString gone = Missing("gone.wav"), a = File("a.wav");
    for (int run = 0; run < 3; ++run)
        seq.Begin(AutoCart(false), {gone}, 0, 0);
    seq.Begin(AutoCart(false), {gone, a}, 0, 0);
    seq.FileEnded();
    seq.Begin(AutoCart(false), {gone}, 0, 0);
    const QString errors = QString::fromUtf8(ReadBytes(QDir(logDir).filePath("ERROR.LOG")));
    EXPECT_EQ(errors.count("Error Playing file"), 2);
}

// Every entry the run reaches has one as-run record, ended as it ended: played through, could
// not be read (missing, or refused by the output), skipped, stopped.
TEST_F(SequencerTest, AsRunRecordsHowEachEntryEnded) {
    out.refused = {"c.wav"};
    const QStringList entries = {File("a.wav", 1500), Missing("b.wav"), File("c.wav"),
                                 File("d.wav", 2500), File("e.wav", 500)};
    RunSequencer::Options options = AutoCart(false);
    options.group = 4;
    seq.Begin(options, entries, 0, 0);
    seq.FileEnded(); // a played; b and c cannot be read, d starts
    seq.Skip();      // d skipped, e starts
    seq.Stop();      // e stopped

    const AsRunFile log = ReadAsRun(QDir(logDir).filePath("asrun-2026-05-06.csv"));
    ASSERT_TRUE(log.ok) << qPrintable(log.error);
    EXPECT_EQ(log.badRecords, 0);
    QStringList seen;
    for (const AsRunEntry& e : log.entries) {
        EXPECT_EQ(e.list, "autocart");
        EXPECT_EQ(e.group, 4);
        seen << QString("%1 %2 %3")
                    .arg(QFileInfo(e.path).fileName(), AsRunEndText(e.ended))
                    .arg(e.plannedMs);
    }
    EXPECT_EQ(seen, QStringList({"a.wav played 1500", "b.wav could not be read 0",
                                 "c.wav could not be read 0", "d.wav skipped 2500",
                                 "e.wav stopped 500"}));
}

// The engine's events of a hand-over may reach the run in either order, and a command may come
// between the engine's hand-over and its events. Whatever the order, each file starts once, the
// hand-over is taken once, and a late event of a file that no longer sounds changes nothing.
TEST_F(SequencerTest, HandOverEventsInAnyOrderAreTakenOnce) {
    const QString a = File("a.wav"), b = File("b.wav"), c = File("c.wav");
    struct Case {
        const char* name;
        std::function<void(RunSequencer&, FakeOutput&)> handOver;
    };
    // Tickets: a 1, b 2 (queued while a plays).
    const Case cases[] = {
        {"ended, then began",
         [](RunSequencer& s, FakeOutput&) {
             s.Ended(1);
             s.Began(2);
         }},
        {"began, then ended",
         [](RunSequencer& s, FakeOutput&) {
             s.Began(2);
             s.Ended(1);
         }},
        {"command in between",
         [](RunSequencer& s, FakeOutput& o) {
             o.queuedBegan = true;
             s.CatchUp();
             s.Began(2);
             s.Ended(1);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        out = FakeOutput();
        events.clear();
        seq.Begin(AutoCart(false), {a, b, c}, 0, 0);
        k.handOver(seq, out);
        EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue b.wav", "take", "queue c.wav"}));
        EXPECT_EQ(events, QStringList({"started 0", "done 0", "started 1"}));
        // Skip now acts on b, the file that sounds: c starts, once.
        seq.Skip();
        EXPECT_EQ(out.calls.mid(4), QStringList({"drop", "start c.wav"}));
        seq.Stop();
    }
}

// The next file is looked up and opened no earlier than the lead before its slot, and at once
// when the playing file is shorter than the lead; a new lead counts from the next preparation.
TEST_F(SequencerTest, NextFileIsOpenedOnlyWithinTheLead) {
    const QString a = File("a.wav"), b = File("b.wav");
    RunSequencer::Options o = AutoCart(false);
    o.prepareLeadMs = 10000;
    out.remaining = 15000;
    seq.Begin(o, {a, b}, 0, 0);
    EXPECT_EQ(out.calls, QStringList({"start a.wav"}));
    EXPECT_EQ(seq.NextPath(), b); // shown as next before it is opened
    out.remaining = 9000;         // a pause or a seek asks again
    seq.Reprepare();
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue b.wav"}));
    // A shorter lead set during the run holds the next preparation back until within it.
    seq.SetPrepareLeadMs(5000);
    seq.Reprepare();
    EXPECT_EQ(out.calls.mid(2), QStringList({"drop"}));
    out.remaining = 4000;
    seq.Reprepare();
    EXPECT_EQ(out.calls.mid(3), QStringList({"queue b.wav"}));
    seq.Stop();
}

// Files delivered late: one that appears after the file before it started, and one replaced by
// rename while it was prepared, are prepared again from what is on disk before the hand-over,
// and the day log names what played.
TEST_F(SequencerTest, FileDeliveredLateIsPreparedAgain) {
    const QString a = File("a.wav"), news = Missing("news.wav"), weather = File("weather.wav");
    seq.Begin(AutoCart(true), {a, news, weather}, 0, 0);
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue weather.wav"}));
    WriteBytes(news, "this hour's news");
    ASSERT_TRUE(WaitUntil([&] { return seq.NextPath() == news; }, 5000));
    EXPECT_EQ(out.calls.mid(2), QStringList({"drop", "queue news.wav"}));
    seq.FileEnded();
    EXPECT_EQ(out.calls.mid(4), QStringList({"take", "queue weather.wav"}));
    // This hour's weather replaces last hour's by rename while it is prepared.
    const QString fresh = File("weather.new");
    ASSERT_TRUE(QFile::remove(weather));
    ASSERT_TRUE(QFile::rename(fresh, weather));
    ASSERT_TRUE(WaitUntil([&] { return out.calls.size() > 6; }, 5000));
    EXPECT_EQ(out.calls.mid(6), QStringList({"drop", "queue weather.wav"}));
    seq.FileEnded();
    seq.FileEnded();
    EXPECT_EQ(DayLog().mid(1, 3),
              QStringList({"07:08:09  " + a, "07:08:09  " + news, "07:08:09  " + weather}));
}

// With a segue the playing file hands over sooner: the preparation, the playing file's time and
// the run's total count to the segue point. The next run's first file is never queued as a segue,
// and the last entry of a run is never asked for one.
TEST_F(SequencerTest, SegueHandsOverSoonerWithinTheRunOnly) {
    const QString a = File("a.wav", 20000), b = File("b.wav", 30000), x = File("x.wav");
    seq.SegueSoonerMs = [&](const QString& path, const FileStamp&, const QString&,
                            const FileStamp&) -> qint64 {
        EXPECT_NE(path, b) << "the run's last entry was asked for a segue";
        return 4000;
    };
    seq.FollowingEntries = [&] { return [=] { return QStringList({x}); }; };
    RunSequencer::Options o = AutoCart(false);
    o.prepareLeadMs = 10000;
    out.remaining = 15000; // to a's end: its segue point is 11 s away, beyond the lead
    seq.Begin(o, {a, b}, 0, 0);
    EXPECT_EQ(out.calls, QStringList({"start a.wav"}));
    EXPECT_EQ(seq.PlayingSoonerMs(), 4000);
    out.remaining = 13500;
    seq.Reprepare();
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue b.wav"}));
    out.remaining = 0;
    seq.FileEnded();
    EXPECT_EQ(out.calls.mid(2), QStringList({"take", "queue x.wav"}));
    EXPECT_EQ(out.segues, QList<bool>({true, false}));
    EXPECT_EQ(seq.PlayingSoonerMs(), 0);
    EXPECT_EQ(totals, QList<qint64>({46000, 30000}));
    seq.Stop();
}

// With the deck's worker the run's file work is off the caller's thread: the first file starts
// when its lookup answers, a command in between drops the answer it no longer wants, and the
// log lines keep their order.
class WorkerSequencerTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        seq.SetWorker(&worker);
    }
    void TearDown() override {
        out.Hold(false);
        worker.Flush();
        QCoreApplication::processEvents(); // answers still on their way go nowhere
        SequencerTest::TearDown();
    }
    // Lets the held opens go and waits until the worker's answers have arrived.
    void Settle() {
        out.Hold(false);
        worker.Flush();
        QCoreApplication::processEvents();
    }
    DeckWorker worker;
};

TEST_F(WorkerSequencerTest, FirstFileStartsWhenItsLookupAnswers) {
    const QString gone = Missing("gone.wav"), a = File("a.wav", 500), b = File("b.wav", 300);
    out.Hold(true);
    seq.Begin(AutoCart(), {gone, a, b}, 0, 0);
    // The caller goes on while the open is held.
    EXPECT_TRUE(seq.Starting());
    EXPECT_EQ(out.calls, QStringList());
    EXPECT_EQ(events, QStringList());
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return out.calls.size() == 2; }));
    EXPECT_EQ(out.calls, QStringList({"start a.wav", "queue b.wav"}));
    EXPECT_FALSE(seq.Starting());
    seq.FileEnded();
    seq.FileEnded();
    Settle();
    EXPECT_EQ(events, QStringList({"started 1", "done 1", "started 2", "done 2", "ended played"}));
    EXPECT_EQ(DayLog(),
              QStringList({"[AutoCart Started at 07:08:09 on 05-06-2026]",
                           "Did Not Play '" + gone + "' -File Not Found Error.", "07:08:09  " + a,
                           "07:08:09  " + b, "[AutoCart Ended at 07:08:09 on 05-06-2026]", ""}));
}

// A command that comes while the worker looks a file up drops its answer: nothing that was
// opened for the old state starts or is queued.
TEST_F(WorkerSequencerTest, AnswerAfterACommandIsDropped) {
    const QString a = File("a.wav"), b = File("b.wav"), c = File("c.wav");
    struct Case {
        const char* name;
        bool whileStarting; // the command comes before the first file started
        std::function<void()> command;
        QStringList calls;
        QStringList events;
    };
    const QList<Case> cases = {
        {"stop before the first file", true, [&] { seq.Stop(); }, {}, {"ended stopped"}},
        {"list edited before the first file",
         true,
         [&] { seq.SetEntries({c}); },
         {"start c.wav"},
         {"started 0"}},
        {"skip while the next file is prepared",
         false,
         [&] { seq.Skip(); },
         {"start b.wav", "queue c.wav"},
         {"started 0", "done 0", "started 1"}},
        {"stop while the next file is prepared",
         false,
         [&] { seq.Stop(); },
         {},
         {"started 0", "ended played stopped"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        out.calls.clear();
        events.clear();
        if (!k.whileStarting) {
            seq.Begin(AutoCart(false), {a, b, c}, 0, 0);
            ASSERT_TRUE(WaitUntil([&] { return !events.isEmpty(); }));
            Settle();
            out.calls.clear(); // a plays, b is queued
        }
        out.Hold(true);
        if (k.whileStarting)
            seq.Begin(AutoCart(false), {a, b}, 0, 0);
        else
            seq.Reprepare(); // the preparation asked again is held
        k.command();
        Settle();
        if (!k.calls.isEmpty()) {
            EXPECT_TRUE(WaitUntil([&] { return out.calls.size() >= k.calls.size(); }));
        }
        Settle();
        QStringList calls = out.calls;
        calls.removeAll("drop");
        EXPECT_EQ(calls, k.calls);
        EXPECT_EQ(events, k.events);
        seq.Stop();
        Settle();
    }
}

// Lengths are measured on the worker: an entry counts 0 until its length arrives, and the list
// given again (a group change) measures only the files new or changed since.
TEST_F(WorkerSequencerTest, TotalsFollowWhenLengthsArrive) {
    const QString a = File("a.wav", 400), b = File("b.wav", 300);
    QStringList measured;
    std::mutex m;
    RunSequencer counted(&out, [&](const QString& path) {
        const std::lock_guard lock(m);
        measured << QFileInfo(path).fileName();
        return lengths.value(path, 0);
    });
    counted.SetWorker(&worker);
    out.Hold(true);
    counted.Begin(AutoCart(false), {a, b}, 0, 0);
    EXPECT_EQ(counted.TotalRemainingMs(), 0);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return counted.TotalRemainingMs() == 700; }))
        << counted.TotalRemainingMs();
    // The lookup that prepares b may measure it too, when it was asked before the lengths came
    // back: it is done before the count below starts.
    EXPECT_TRUE(WaitUntil([&] { return out.calls.contains("queue b.wav"); }))
        << out.calls.join(", ").toStdString();
    Settle();

    // b is rewritten longer: only it is measured again, and the total follows.
    measured.clear();
    WriteBytes(b, "longer");
    lengths[b] = 900;
    counted.SetEntries({a, b});
    EXPECT_EQ(counted.TotalRemainingMs(), 700);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return counted.TotalRemainingMs() == 1300; }))
        << counted.TotalRemainingMs();
    counted.SetEntries({a, b});
    Settle();
    EXPECT_EQ(measured, QStringList({"b.wav"}));
    counted.Stop();
    Settle();
}
