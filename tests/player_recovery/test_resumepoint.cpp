// Where AutoResume resumes: the arithmetic on its own, without a window.
#include "resumepoint.h"

#include <QLocale>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// The restored list: a 3-minute file, a 1-minute file and a 2-minute file; the AutoCart file's
// group 2 is the one in the list, groups 3 and 4 follow.
const QStringList List = {"/m/a.wav", "/m/b.wav", "/m/c.wav"};
const QStringList AcrLines = {"[Jinglox AutoCart File]",
                              "[Group 1]",
                              "/m/x.wav",
                              "",
                              "[Group 2]",
                              "/m/a.wav",
                              "/m/b.wav",
                              "/m/c.wav",
                              "",
                              "[Group 3]",
                              "/m/g3a.wav",
                              "   ",
                              "/m/g3b.wav",
                              "",
                              "[Group 4]",
                              "/m/g4a.wav",
                              "",
                              "[End]",
                              "[Group 5]",
                              "/m/after-end.wav",
                              ""};

qint64 Length(const QString& path) {
    static const QMap<QString, qint64> lengths = {
        {"/m/a.wav", 180000},  {"/m/b.wav", 60000},         {"/m/c.wav", 120000},
        {"/m/x.wav", 1000},    {"/m/g3a.wav", 100000},      {"/m/g3b.wav", 50000},
        {"/m/g4a.wav", 10000}, {"/m/after-end.wav", 999999}};
    return lengths.value(path, 0);
}

struct Row {
    const char* name;
    ResumeSettings settings;
    ResumeStatus status;
    std::optional<qint64> down;
    ResumeAction action;
    int entry = 0, group = 0;
    qint32 position = 0;
    bool logged = true;
    qint64 loggedSeconds = -1; // -1: the downtime itself
};

ResumeSettings On(QString downTooLong = "1", bool autoSeq = true, QString ignore = "") {
    ResumeSettings s;
    s.AutoResume = true;
    s.DownTooLong = downTooLong;
    s.AutoSequence = autoSeq;
    s.IgnoreTime = ignore;
    return s;
}

} // namespace

// Each row: what was saved, how long the system was down, and where the programme resumes.
TEST(ResumePoint, Table) {
    ResumeSettings atLast = On();
    atLast.StartAtLast = true;
    ResumeSettings off = On();
    off.AutoResume = false;
    const ResumeStatus at30{0, 30000, 2};
    const ResumeStatus at150{0, 150000, 2};
    // Everything after 30 s into a.wav: 150 + 60 + 120 s in the list, then group 3 and 4.
    const Row rows[] = {
        {"same file", On(), at30, 60, ResumeAction::InList, 0, 0, 90000},
        {"next entry", On(), at150, 60, ResumeAction::InList, 1, 0, 30000},
        {"last entry", On(), at30, 300, ResumeAction::InList, 2, 0, 90000},
        {"exactly at the end of a file", On(), at150, 30, ResumeAction::InList, 1, 0, 0},
        {"later group", On(), at30, 400, ResumeAction::InGroup, 0, 3, 70000},
        {"blank line is no entry", On(), at30, 440, ResumeAction::InGroup, 1, 3, 10000},
        {"second later group", On(), at30, 485, ResumeAction::InGroup, 0, 4, 5000},
        {"too long: stop", On("1"), at30, 490, ResumeAction::Stop},
        {"too long: start over", On("2"), at30, 490, ResumeAction::StartOver},
        {"too long: last position", On("3"), at30, 490, ResumeAction::InList, 0, 0, 30000},
        {"too long: unknown choice", On("7"), at30, 490, ResumeAction::Nothing},
        {"too long: empty choice", On(""), at30, 490, ResumeAction::Nothing},
        {"list done without AutoSequence", On("1", false), at30, 400, ResumeAction::Stop},
        {"start at last after hours", atLast, at30, 36000, ResumeAction::InList, 0, 0, 30000,
         false},
        {"start at last without a time stamp", atLast, at30, std::nullopt, ResumeAction::InList, 0,
         0, 30000, false},
        {"within ignore time", On("1", true, "4"), at30, 239, ResumeAction::InList, 0, 0, 30000},
        {"beyond ignore time", On("1", true, "4"), at30, 240, ResumeAction::InList, 2, 0, 30000},
        {"ignore time zero", On("1", true, "0"), at30, 0, ResumeAction::InList, 0, 0, 30000},
        {"clock set back", On(), at30, -500, ResumeAction::InList, 0, 0, 30000, true, 0},
        {"clock set back within ignore time", On("1", true, "4"), at30, -5, ResumeAction::InList, 0,
         0, 30000, true, 0},
        {"downtime beyond the millisecond count", On("1"), at30, 3000000, ResumeAction::Stop},
        {"huge downtime, last position", On("3"), at30, 2147484, ResumeAction::InList, 0, 0, 30000},
        {"largest countable downtime", On("1"), at30, 2147483, ResumeAction::Stop},
        {"AutoResume off", off, at30, 60, ResumeAction::Nothing, 0, 0, 0, false},
        {"no time stamp", On(), at30, std::nullopt, ResumeAction::Nothing, 0, 0, 0, false},
        {"damaged status: negative values",
         On(),
         {-4, -9000, 2},
         10,
         ResumeAction::InList,
         0,
         0,
         10000},
        {"saved entry beyond the list", On("1", false), {7, 0, 2}, 10, ResumeAction::Stop},
        {"group beyond the file", On("1"), {0, 175000, 9}, 300, ResumeAction::Stop},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ResumePoint p = FindResumePoint(r.settings, r.status, r.down, List, AcrLines, Length);
        EXPECT_EQ(int(p.Action), int(r.action));
        if (r.action == ResumeAction::InList || r.action == ResumeAction::InGroup) {
            EXPECT_EQ(p.Entry, r.entry);
            EXPECT_EQ(p.PositionMs, r.position);
        }
        if (r.action == ResumeAction::InGroup) {
            EXPECT_EQ(p.Group, r.group);
        }
        EXPECT_EQ(p.LogDowntime, r.logged);
        if (r.logged) {
            EXPECT_EQ(p.DownSeconds, r.loggedSeconds >= 0 ? r.loggedSeconds : *r.down);
        }
        EXPECT_EQ(p.InvalidHeaders, 0);
    }
}

// A file that was deleted or cut short while it played leaves nothing of itself: the downtime
// counts from the next entry.
TEST(ResumePoint, InterruptedFileGoneCountsFromTheNextEntry) {
    const QStringList list = {"/m/gone.wav", "/m/b.wav"};
    const ResumePoint p = FindResumePoint(On(), {0, 30000, 2}, 10, list, std::nullopt, Length);
    EXPECT_EQ(int(p.Action), int(ResumeAction::InList));
    EXPECT_EQ(p.Entry, 1);
    EXPECT_EQ(p.PositionMs, 10000);
}

// The walk follows the file as the AutoSequence run would load it: missing files count nothing,
// a gap in the numbering ends it, a group line of a bad length is reported and passed over.
TEST(ResumePoint, WalkThroughAHandMadeFile) {
    const QStringList lines = {"[Jinglox AutoCart File]",
                               "[Group 1]",
                               "/m/a.wav",
                               "",
                               "[Group 2]",
                               "/m/missing.wav",
                               "/m/b.wav",
                               "[Group 1000]",
                               "",
                               "[Group 3]",
                               "/m/c.wav",
                               "",
                               "[Group 5]",
                               "/m/g3a.wav",
                               "",
                               "[End]"};
    const QStringList list = {"/m/a.wav"};
    auto at = [&](qint64 down) {
        return FindResumePoint(On(), {0, 0, 1}, down, list, lines, Length);
    };
    // 180 s of group 1, then group 2 (missing file, b.wav), then group 3 after the bad line.
    ResumePoint p = at(200);
    EXPECT_EQ(int(p.Action), int(ResumeAction::InGroup));
    EXPECT_EQ(p.Group, 2);
    EXPECT_EQ(p.Entry, 1);
    EXPECT_EQ(p.PositionMs, 20000);

    p = at(300);
    EXPECT_EQ(int(p.Action), int(ResumeAction::InGroup));
    EXPECT_EQ(p.Group, 3);
    EXPECT_EQ(p.Entry, 0);
    EXPECT_EQ(p.PositionMs, 60000);
    EXPECT_EQ(p.InvalidHeaders, 1);

    // Group 4 is missing, so the run would not reach group 5.
    p = at(370);
    EXPECT_EQ(int(p.Action), int(ResumeAction::Stop));

    // A file that cannot be read stops the walk without playing.
    p = FindResumePoint(On(), {0, 0, 1}, 370, list, std::nullopt, Length);
    EXPECT_EQ(int(p.Action), int(ResumeAction::Nothing));
    EXPECT_TRUE(p.LogDowntime);
}

// The TimeStamp reads back to the second whatever the locale; anything else is no date.
TEST(ResumePoint, TimeStampText) {
    const QDateTime t(QDate(2026, 3, 29), QTime(1, 59, 58));
    for (const char* locale : {"de_DE", "ar_EG", "fa_IR", "en_US"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(locale));
        const QString text = ResumeTimeStampText(t);
        EXPECT_EQ(text, "2026-03-29 01:59:58");
        EXPECT_EQ(SecondsSinceTimeStamp(text, t.addSecs(75)), std::optional<qint64>(75));
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(SecondsSinceTimeStamp("", t), std::nullopt);
    EXPECT_EQ(SecondsSinceTimeStamp("16.12.2026 10:00:00", t), std::nullopt);
    EXPECT_EQ(SecondsSinceTimeStamp("2026-02-30 10:00:00", t), std::nullopt);
    EXPECT_EQ(SecondsSinceTimeStamp("2026-03-29 01:59:58", t.addSecs(-30)),
              std::optional<qint64>(-30));
}
