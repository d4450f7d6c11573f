// The as-run log: records written and read back field for field, one file a day, a day's totals,
// and the recorder's times of a file (pauses, a silent output).
#include "asrun.h"
#include "clock.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
AsRunEntry entry(const QDateTime& start, const QString& list, qint64 planned, qint64 played,
                 AsRunEnd ended) {
    AsRunEntry e;
    e.start = start;
    e.end = start.addMSecs(played);
    e.list = list;
    e.group = list == "autocart" ? 2 : 0;
    e.path = "/audio/" + list + ".wav";
    e.title = "Title";
    e.plannedMs = planned;
    e.playedMs = played;
    e.ended = ended;
    return e;
}

const QDateTime kMorning(QDate(2026, 5, 6), QTime(7, 8, 9, 10));
} // namespace

// Fields that need quoting (commas, quotes, line breaks, UTF-8) come back as they went in; the
// header row is written once; a record goes into the file of the day it started.
TEST(AsRun, WrittenAndReadBack) {
    const QString dir = QDir(TempDir()).filePath("Logs"); // made by the first record
    AsRunEntry odd = entry(kMorning, "cart1", 3723004, 61000, AsRunEnd::Skipped);
    odd.path = "/audio/a, \"b\".mp3";
    odd.title = QString::fromUtf8("Caf\xC3\xA9\r\nLine two");
    odd.artist = "The \"Band\"";
    const AsRunEntry late =
        entry(QDateTime(QDate(2026, 5, 6), QTime(23, 59, 59)), "autocart", 5000, 5000,
              AsRunEnd::OutputSilent); // ends after midnight, stays in the day it started
    const AsRunEntry next =
        entry(QDateTime(QDate(2026, 5, 7), QTime(0, 0, 4)), "autocart", 0, 0, AsRunEnd::NotRead);
    for (const AsRunEntry& e : {odd, late, next})
        ASSERT_TRUE(AppendAsRun(dir, e));

    const QByteArray bytes = ReadBytes(QDir(dir).filePath("asrun-2026-05-06.csv"));
    EXPECT_TRUE(bytes.startsWith(AsRunHeader));
    EXPECT_EQ(bytes.count(AsRunHeader), 1);
    EXPECT_TRUE(bytes.contains("2026-05-06 07:08:09.010,2026-05-06 07:09:10.010,cart1,,"
                               "\"/audio/a, \"\"b\"\".mp3\",\"Caf\xC3\xA9\r\nLine two\","
                               "\"The \"\"Band\"\"\",1:02:03.004,0:01:01.000,skipped\r\n"));

    const AsRunFile day = ReadAsRun(QDir(dir).filePath("asrun-2026-05-06.csv"));
    ASSERT_TRUE(day.ok);
    EXPECT_EQ(day.badRecords, 0);
    ASSERT_EQ(day.entries.size(), 2);
    const AsRunEntry& back = day.entries[0];
    EXPECT_EQ(back.start, odd.start);
    EXPECT_EQ(back.end, odd.end);
    EXPECT_EQ(back.list, "cart1");
    EXPECT_EQ(back.group, 0);
    EXPECT_EQ(back.path, odd.path);
    EXPECT_EQ(back.title, odd.title);
    EXPECT_EQ(back.artist, odd.artist);
    EXPECT_EQ(back.plannedMs, 3723004);
    EXPECT_EQ(back.playedMs, 61000);
    EXPECT_EQ(back.ended, AsRunEnd::Skipped);
    EXPECT_EQ(day.entries[1].ended, AsRunEnd::OutputSilent);
    EXPECT_EQ(day.entries[1].group, 2);

    const AsRunFile following = ReadAsRun(QDir(dir).filePath("asrun-2026-05-07.csv"));
    ASSERT_EQ(following.entries.size(), 1);
    EXPECT_EQ(following.entries[0].ended, AsRunEnd::NotRead);
}

// What a crash or a hand edit leaves is counted, not guessed at; the rest is read.
TEST(AsRun, DamagedFiles) {
    const QString dir = TempDir();
    const QByteArray good = AsRunRecord(entry(kMorning, "cart2", 1000, 1000, AsRunEnd::Played));
    struct Case {
        const char* name;
        QByteArray bytes;
        int entries, bad;
    } cases[] = {
        {"empty", "", 0, 0},
        {"header only", AsRunHeader, 0, 0},
        {"no header, LF line ends", QByteArray(good).replace("\r\n", "\n") + good, 2, 0},
        {"last record cut short inside quotes", AsRunHeader + good + "2026-05-06,\"/a", 1, 1},
        {"a field too few", AsRunHeader + good.left(good.lastIndexOf(',')) + "\r\n" + good, 1, 1},
        {"unknown ending", AsRunHeader + QByteArray(good).replace("played\r\n", "aired\r\n"), 0, 1},
        {"bad length", AsRunHeader + QByteArray(good).replace("0:00:01.000", "1 s"), 0, 1},
    };
    for (const Case& c : cases) {
        const QString path = QDir(dir).filePath("x.csv");
        WriteBytes(path, c.bytes);
        const AsRunFile f = ReadAsRun(path);
        EXPECT_TRUE(f.ok) << c.name;
        EXPECT_EQ(f.entries.size(), c.entries) << c.name;
        EXPECT_EQ(f.badRecords, c.bad) << c.name;
    }
    EXPECT_FALSE(ReadAsRun(QDir(dir).filePath("none.csv")).ok);
    EXPECT_FALSE(ReadAsRun(dir).ok);
}

TEST(AsRun, Totals) {
    const AsRunTotals t =
        TotalAsRun({entry(kMorning, "autocart", 180000, 180000, AsRunEnd::Played),
                    entry(kMorning, "cart1", 10000, 4000, AsRunEnd::Skipped),
                    entry(kMorning, "autocart", 200000, 0, AsRunEnd::NotRead),
                    entry(kMorning, "autocart", 60000, 30000, AsRunEnd::Stopped)});
    ASSERT_EQ(t.lists.size(), 2);
    EXPECT_EQ(t.lists[0].list, "autocart");
    EXPECT_EQ(t.lists[0].records, 3);
    EXPECT_EQ(t.lists[0].plannedMs, 440000);
    EXPECT_EQ(t.lists[0].playedMs, 210000);
    EXPECT_EQ(t.lists[1].list, "cart1");
    EXPECT_EQ(t.records, 4);
    EXPECT_EQ(t.plannedMs, 450000);
    EXPECT_EQ(t.playedMs, 214000);
    EXPECT_EQ(t.ended[int(AsRunEnd::Played)], 1);
    EXPECT_EQ(t.ended[int(AsRunEnd::NotRead)], 1);
    EXPECT_EQ(t.ended[int(AsRunEnd::OutputSilent)], 0);
}

// The recorder: pauses are left out of the time played; a file without tags goes by its name; a
// file that played while the output was silent
// is recorded so; an entry that could not be read has no length; no directory, no file.
TEST(AsRun, Recorder) {
    const QString dir = TempDir();
    SetClockForTest(kMorning);
    AsRunRecorder r;
    bool silent = false;
    r.outputSilent = [&] { return silent; };
    r.logDir = dir;
    // On air for 4 s, 2 of them paused. The clock is moved by hand between the steps.
    r.Start("autocart", 1, "/audio/Morning Show.wav", 4000);
    SetClockForTest(kMorning.addMSecs(1000));
    r.SetPaused(true);
    SetClockForTest(kMorning.addMSecs(3000));
    r.SetPaused(false);
    SetClockForTest(kMorning.addMSecs(4000));
    r.End(AsRunEnd::Played);
    r.Start("cart3", 0, "/audio/id.wav", 1000);
    silent = true;
    r.End(AsRunEnd::Played);
    r.End(AsRunEnd::Skipped); // nothing plays: nothing written
    r.NotRead("cart3", 0, "/audio/gone.wav");
    r.logDir.clear();
    r.Start("cart3", 0, "/audio/unlogged.wav", 1000);
    r.End(AsRunEnd::Stopped);
    SetClockForTest(QDateTime());

    const AsRunFile f = ReadAsRun(QDir(dir).filePath("asrun-2026-05-06.csv"));
    ASSERT_EQ(f.entries.size(), 3);
    EXPECT_EQ(f.entries[0].title, "Morning Show"); // no tags: the file name
    EXPECT_EQ(f.entries[0].ended, AsRunEnd::Played);
    EXPECT_EQ(f.entries[0].plannedMs, 4000);
    EXPECT_NEAR(double(f.entries[0].start.msecsTo(f.entries[0].end)), 4000, 100);
    EXPECT_NEAR(double(f.entries[0].playedMs), 2000, 100); // the pause left out
    EXPECT_EQ(f.entries[1].ended, AsRunEnd::OutputSilent);
    EXPECT_EQ(f.entries[2].ended, AsRunEnd::NotRead);
    EXPECT_EQ(f.entries[2].playedMs, 0);
}
