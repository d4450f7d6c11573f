// Time texts, paths, file tests and lenient numbers of the shared module.
#include "global.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Reads " h:mm:ss" (or "-h:mm:ss") back into whole seconds.
long long SecondsOf(const QString& text) {
    // The sign column, a blank or a minus, is dropped unread, so the result is a magnitude:
    // "-0:00:05" gives 5. A test that cares about the sign has to look at it separately.
    const QStringList parts = text.mid(1).split(u':');
    // Minutes need exactly two digits; seconds may be longer so that the tenths form passes too.
    // The counts compared with the result start at 0, so -1 makes malformed text fail.
    if (parts.size() != 3 || parts[1].size() != 2 || parts[2].size() < 2)
        return -1;
    // Taking two characters of the seconds cuts off any tenths: " 1:02:05.9" gives 3600 + 120 + 5
    // = 3725.
    return parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 +
           parts[2].left(2).toLongLong();
}

} // namespace

// Fractions are cut towards zero, not rounded, so 119.99999999999999 still shows 0:01:59. The sign
// follows the cut value: -0.5 becomes zero and gets the blank, not a minus. Hours grow past 24 and
// past two digits instead of wrapping into days.
TEST(FormatTime, Examples) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, " 0:00:00"},
        {59.99, " 0:00:59"},
        {60, " 0:01:00"},
        {65, " 0:01:05"},
        {3600, " 1:00:00"},
        {3725.9, " 1:02:05"},
        {36000, " 10:00:00"},
        {360000, " 100:00:00"},
        {-5, "-0:00:05"},
        {-3725.9, "-1:02:05"},
        {-0.5, " 0:00:00"},
        {0.999999, " 0:00:00"},
        {119.99999999999999, " 0:01:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTime(c.seconds), c.text) << c.seconds;
}

// Every whole number of seconds shows exactly those seconds, in both forms.
TEST(FormatTime, EveryWholeSecondIsExact) {
    // The range ends at 27:46:40, so it takes in the minute and hour carries up to there and the
    // step beyond 24 hours.
    for (int n = 0; n <= 100000; ++n) {
        const QString t = FormatTime(n);
        ASSERT_TRUE(t.startsWith(u' ')) << n;
        ASSERT_EQ(SecondsOf(t), n) << t.toStdString();
        const QString tenths = FormatTimeTenths(n);
        ASSERT_TRUE(tenths.endsWith(".0")) << tenths.toStdString();
        ASSERT_EQ(SecondsOf(tenths), n) << tenths.toStdString();
    }
}

// This form rounds to the nearest tenth where FormatTime cuts. The exact tie 0.25 goes up to 0.3,
// and rounding up carries into the higher fields: 3599.96 becomes 3600.0 and shows 1:00:00.0, not
// a seconds field of 60.
TEST(FormatTime, Tenths) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, " 0:00:00.0"},       {65.44, " 0:01:05.4"},  {65.45, " 0:01:05.5"},
        {0.25, " 0:00:00.3"},    {59.94, " 0:00:59.9"},  {59.96, " 0:01:00.0"},
        {3599.96, " 1:00:00.0"}, {3725.9, " 1:02:05.9"}, {-5.5, "-0:00:05.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeTenths(c.seconds), c.text) << c.seconds;
}

TEST(Paths, PartsAndJoin) {
    EXPECT_EQ(PathPart("/a/B.WAV"), "/a/");
    EXPECT_EQ(PathPart("B.WAV"), "");
    EXPECT_EQ(PathPart(""), "");
    EXPECT_EQ(PathPart("/"), "/");
    EXPECT_EQ(FilePart("/a/B.WAV"), "B.WAV");
    EXPECT_EQ(FilePart("B.WAV"), "B.WAV");
    EXPECT_EQ(FilePart("/a/"), "");
    // PathPart keeps its closing separator, so the two parts put together give back the path
    // unchanged.
    EXPECT_EQ(PathPart("/a/b") + FilePart("/a/b"), "/a/b");
    EXPECT_EQ(JoinPath("/a", "b.wav"), "/a/b.wav");
    EXPECT_EQ(JoinPath("/a/", "b.wav"), "/a/b.wav");
    // Separators on both sides of the joint shrink to a single one.
    EXPECT_EQ(JoinPath("/a//", "/b.wav"), "/a/b.wav");
    EXPECT_EQ(JoinPath("/", "b.wav"), "/b.wav");
    // No separator is added after an empty directory, as "/b.wav" would turn a relative name into
    // one at the root.
    EXPECT_EQ(JoinPath("", "b.wav"), "b.wav");
    EXPECT_TRUE(IsPathSeparator(u'/'));
#ifndef Q_OS_WIN
    // Outside Windows a backslash is an ordinary character of a name, so the whole text counts as
    // the file part.
    EXPECT_FALSE(IsPathSeparator(u'\\'));
    EXPECT_EQ(FilePart("C:\\A\\B.WAV"), "C:\\A\\B.WAV");
#endif
    EXPECT_EQ(AudioKind("/a/x.wav"), "WAV");
    EXPECT_EQ(AudioKind("/a/x.Mp3"), "MP3");
    EXPECT_EQ(AudioKind("/a/x.wave"), "");
    EXPECT_EQ(AudioKind("/a/mp3"), "MP3"); // only the last three characters count
    EXPECT_EQ(AudioKind("/a/x.FLAC"), "FLAC");
    EXPECT_EQ(AudioKind("/a/x.ogg"), "OGG");
    EXPECT_EQ(AudioKind("/a/x.Opus"), "OPUS");
    EXPECT_EQ(AudioKind("/a/flac"), ""); // the others need their dot
    EXPECT_EQ(AudioKind("/a/x.ogg.txt"), "");
}

TEST(FileExists, CaseHiddenWildcardsDirectories) {
    const QString dir = TempDir();
    WriteBytes(dir + "/Spot.WAV", "x");
    WriteBytes(dir + "/.hidden.wav", "x");
    QDir(dir).mkdir("sub.wav");
    EXPECT_TRUE(FileExists(dir + "/Spot.WAV"));
    // Where the file system tells case apart, no file has this exact name; a match that ignores
    // case still counts, and ResolveFileCase gives back the spelling on disk.
    EXPECT_TRUE(FileExists(dir + "/spot.wav"));
    EXPECT_EQ(ResolveFileCase(dir + "/SPOT.wav"), dir + "/Spot.WAV");
    EXPECT_FALSE(FileExists(dir + "/.hidden.wav"));
    EXPECT_FALSE(FileExists(dir + "/.HIDDEN.wav"));
    // Wildcards are not expanded: this pattern and the next would both match Spot.WAV if case is
    // ignored.
    EXPECT_FALSE(FileExists(dir + "/*.wav"));
    EXPECT_FALSE(FileExists(dir + "/Spot.WA?"));
    // A directory is no file even with an audio ending; DirExists accepts the same path further
    // down.
    EXPECT_FALSE(FileExists(dir + "/sub.wav"));
    EXPECT_FALSE(FileExists(dir + "/"));
    EXPECT_FALSE(FileExists(dir + "/missing.wav"));
    EXPECT_FALSE(FileExists(dir + "/nodir/Spot.WAV"));
    EXPECT_FALSE(FileExists(""));
    // The system would read the path only up to the NUL and find Spot.WAV.
    EXPECT_FALSE(FileExists(dir + "/Spot.WAV" + QChar(0) + "/x.wav"));
    EXPECT_EQ(ResolveFileCase(dir + "/missing.wav"), "");

    EXPECT_TRUE(DirExists(dir));
    EXPECT_TRUE(DirExists(dir + "/sub.wav/"));
    EXPECT_FALSE(DirExists(dir + "/Spot.WAV"));
    EXPECT_FALSE(DirExists(dir + "/gone"));
    EXPECT_FALSE(DirExists(""));
}

TEST(ReplaceText, CaseIgnoredEveryOccurrence) {
    EXPECT_EQ(ReplaceText("&Auto Cart:", "&", ""), "Auto Cart:");
    EXPECT_EQ(ReplaceText("Cart &1 List:", ":", ""), "Cart &1 List");
    EXPECT_EQ(ReplaceText("abc", "x", ""), "abc");
    EXPECT_EQ(ReplaceText("aXbxc", "x", "-"), "a-b-c");
    // Every search starts again at the beginning: a removal may form a new occurrence.
    EXPECT_EQ(ReplaceText("aabb", "ab", ""), "");
    // A replacement holding the search text ends instead of looping for ever.
    EXPECT_EQ(ReplaceText("a:b", ":", "::"), "a::b");
    // An empty search text could be found at any position, so it changes nothing.
    EXPECT_EQ(ReplaceText("abc", "", "x"), "abc");
}

TEST(Numbers, ValNumTextRounding) {
    const struct {
        const char* text;
        double value;
    } vals[] = {
        {"", 0},        {"abc", 0},   {"12", 12},  {"  12", 12},      {"\t-7", -7},
        {"+3", 3},      {"1.5", 1.5}, {".5", 0.5}, {"-.25x", -0.25},  {"12abc", 12},
        {"3.4.5", 3.4}, {"1 2", 1},   {"-", 0},    {"5000 ms", 5000}, {"007", 7},
    };
    // Val skips leading blanks and tabs, reads as far as the text still forms a number and ignores
    // the rest: "3.4.5" stops at the second point and gives 3.4. Text without a number gives 0,
    // not an error.
    for (const auto& v : vals)
        EXPECT_DOUBLE_EQ(Val(v.text), v.value) << v.text;

    // A number that is not negative gets a blank where the minus would stand.
    EXPECT_EQ(NumText(5), " 5");
    EXPECT_EQ(NumText(0), " 0");
    EXPECT_EQ(NumText(-5), "-5");
    EXPECT_EQ(NumText(32755), " 32755");

    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2; anything past the tie, such as
    // 2.51, rounds as usual.
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.51), 3);
    EXPECT_EQ(RoundHalfEven(-0.4), 0);
    // Values beyond the range of long long stop at its limit, since converting them directly is
    // undefined in C++.
    EXPECT_EQ(RoundHalfEven(1e30), std::numeric_limits<long long>::max());
}

TEST(Screen, TwipsAndCentring) {
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    EXPECT_EQ(TwipsToPixels(1440), qRound(dpi));
    EXPECT_EQ(PixelsToTwips(qRound(dpi)), 1440);
    // Only 96 dots per inch make these whole numbers: 1440 / 96 = 15 twips a pixel, so 100 pixels
    // are 1500.
    if (qRound(dpi) == 96) {
        EXPECT_EQ(TwipsToPixels(15), 1);
        EXPECT_EQ(PixelsToTwips(100), 1500);
    }

    // Horizontally centred; the top a third of the way up from the centred position.
    QWidget w;
    w.resize(300, 150);
    CenterForm(&w);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = w.frameGeometry().size();
    const int freeH = area.height() - size.height();
    EXPECT_EQ(w.frameGeometry().left(), area.x() + (area.width() - size.width()) / 2);
    // With 930 free pixels the centred top would be 465; a third of that, 155, comes off and
    // leaves 310. The halving comes first, as the order of integer divisions can shift the result
    // by a pixel.
    EXPECT_EQ(w.frameGeometry().top(), area.y() + freeH / 2 - (freeH / 2) / 3);
}
