// Measuring files: loudness, true peak and cue points of tone fixtures whose figures are known,
// the gain a file gets, and the cache that keeps the figures.
#include "analysis.h"
#include "analysiscache.h"
#include "analysisqueue.h"
#include "audiofixtures.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
constexpr double Silent = -INFINITY;

FileAnalysis analysed(const QString& path, const AnalysisOptions& options = {}) {
    FileAnalysis a;
    QString why;
    EXPECT_TRUE(AnalyseFile(path, &a, &why, options)) << why.toStdString();
    return a;
}
} // namespace

// A steady sine of peak P dBFS in both channels measures P LUFS (less where the 400 ms blocks
// straddle its edges); a mono file goes to air on both channels and measures as its stereo twin.
TEST(Analysis, FiguresOfToneFixtures) {
    const QString dir = TempDir();
    struct Case {
        const char* name;
        QList<ToneSegment> segments;
        int rate, channels;
        double lufs, tolerance, peak;
        int cueIn, cueOut, length;
    } cases[] = {
        // clang-format off
        {"plain.wav", {{4, -20}}, 48000, 2, -20, 0.05, -20, 0, 4000, 4000},
        {"padded.wav", {{1, Silent}, {3, -20}, {1.5, Silent}}, 48000, 2, -20, 0.6, -20, 1000, 4000, 5500},
        {"mono.wav", {{3, -10}}, 44100, 1, -10, 0.05, -10, 0, 3000, 3000},
        // Sound below the floor is silence to the cue points.
        {"hiss.wav", {{1, -75}, {2, -12}, {1, -75}}, 48000, 2, -12, 0.7, -12, 1000, 3000, 4000},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileAnalysis a = analysed(MakeToneWav(dir, c.name, c.segments, c.rate, c.channels));
        EXPECT_NEAR(a.IntegratedLufs, c.lufs, c.tolerance);
        EXPECT_NEAR(a.TruePeakDbtp, c.peak, 0.2);
        EXPECT_NEAR(a.CueInMs, c.cueIn, 1);
        EXPECT_NEAR(a.CueOutMs, c.cueOut, 1);
        EXPECT_EQ(a.LengthMs, c.length);
    }
}

// Ten seconds at one level and ten 10 dB lower: a loudness range of about 10 LU; a steady tone
// has none.
TEST(Analysis, LoudnessRange) {
    const QString dir = TempDir();
    EXPECT_NEAR(analysed(MakeToneWav(dir, "two.wav", {{10, -20}, {10, -30}})).RangeLu, 10, 0.5);
    EXPECT_LT(analysed(MakeToneWav(dir, "one.wav", {{10, -20}})).RangeLu, 0.1);
}

// Digital silence has no loudness, and its cue points leave the file as it is.
TEST(Analysis, SilenceHasNoLoudness) {
    const FileAnalysis a = analysed(MakeToneWav(TempDir(), "s.wav", {{2, Silent}}));
    EXPECT_FALSE(a.HasLoudness());
    EXPECT_EQ(a.CueInMs, 0);
    EXPECT_EQ(a.CueOutMs, 2000);
    EXPECT_EQ(a.SegueMs, 2000);
    EXPECT_EQ(LoudnessGainDb(a, -18, -1), 0);
}

// The segue point is where the ending has fallen the set drop below the loudness for good: a
// quiet tail 30 dB down counts, a step of 6 dB does not.
TEST(Analysis, SeguePointAtTheFadingEnd) {
    const QString dir = TempDir();
    const FileAnalysis tail =
        analysed(MakeToneWav(dir, "tail.wav", {{6, -20}, {3, -50}, {0.5, Silent}}));
    EXPECT_NEAR(tail.SegueMs, 6000, 500);
    EXPECT_NEAR(tail.CueOutMs, 9000, 1);
    const FileAnalysis step = analysed(MakeToneWav(dir, "step.wav", {{6, -20}, {3, -26}}));
    EXPECT_EQ(step.SegueMs, step.CueOutMs);
    AnalysisOptions deep;
    deep.SegueDropLu = 40;
    EXPECT_EQ(analysed(dir + "/tail.wav", deep).SegueMs, tail.CueOutMs);
}

TEST(Analysis, FilesThatCannotBeDecodedAreRefused) {
    const QString dir = TempDir();
    WriteBytes(dir + "/junk.wav", QByteArray(200, 'x'));
    WriteBytes(dir + "/empty.wav", WavBytes(0));
    for (const char* name : {"junk.wav", "empty.wav", "missing.wav"}) {
        FileAnalysis a;
        QString why;
        EXPECT_FALSE(AnalyseFile(dir + "/" + QString(name), &a, &why)) << name;
        EXPECT_FALSE(why.isEmpty());
    }
}

TEST(Analysis, GainMeetsTheTargetUnderTheCeiling) {
    auto figures = [](double lufs, double peak) {
        FileAnalysis a;
        a.IntegratedLufs = lufs;
        a.TruePeakDbtp = peak;
        return a;
    };
    struct Case {
        double lufs, peak, gain;
    } cases[] = {
        {-23, -10, 5},    // raised to the target
        {-10, -0.5, -8},  // a loud master lowered
        {-30, -4, 3},     // raised only as far as the ceiling allows
        {-18, 1.5, -2.5}, // at the target but peaking over the ceiling: lowered below it
        {-18, Silent, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LoudnessGainDb(figures(c.lufs, c.peak), -18, -1), c.gain)
            << c.lufs << " LUFS, " << c.peak << " dBTP";
}

TEST(Analysis, LoudnessText) {
    FileAnalysis a;
    EXPECT_EQ(LoudnessText(a, -18, -1, true), "silent");
    a.IntegratedLufs = -23.04;
    a.TruePeakDbtp = -9;
    EXPECT_EQ(LoudnessText(a, -18, -1, true), "-23.0 LUFS, gain +5.0 dB");
    EXPECT_EQ(LoudnessText(a, -18, -1, false), "-23.0 LUFS");
    EXPECT_EQ(LoudnessText(a, -23.02, -1, true), "-23.0 LUFS, gain 0.0 dB");
    a.IntegratedLufs = -9.96;
    EXPECT_EQ(LoudnessText(a, -18, -1, true), "-10.0 LUFS, gain -8.0 dB");
}

namespace {
FileAnalysis someFigures(int cueIn) {
    FileAnalysis a;
    a.IntegratedLufs = -17.25;
    a.RangeLu = 3.5;
    a.TruePeakDbtp = -0.75;
    a.CueInMs = cueIn;
    a.CueOutMs = 2500;
    a.SegueMs = 2400;
    a.LengthMs = 3000;
    return a;
}
} // namespace

// Entries hold while the file is unchanged, survive a restart, and another program's entries
// written meanwhile are kept.
TEST(AnalysisCache, KeepsFiguresOfUnchangedFiles) {
    const QString dir = TempDir(), cacheFile = dir + "/cache";
    const QString a = MakeWav(dir, "a.wav", 0.1), b = MakeWav(dir, "b.wav", 0.1);
    FileAnalysis got;
    {
        AnalysisCache cache(cacheFile);
        EXPECT_FALSE(cache.Lookup(a, &got));
        cache.Store(a, someFigures(10));
        AnalysisCache other(cacheFile);
        other.Store(b, someFigures(20));
        ASSERT_TRUE(other.Save());
        ASSERT_TRUE(cache.Save());
    }
    AnalysisCache reread(cacheFile);
    ASSERT_TRUE(reread.Lookup(a, &got));
    EXPECT_EQ(got, someFigures(10));
    ASSERT_TRUE(reread.Lookup(b, &got));
    EXPECT_EQ(got, someFigures(20));
    // What another program measures while this one runs (acrtool analyse overnight) is found.
    const QString c = MakeWav(dir, "c.wav", 0.1);
    EXPECT_FALSE(reread.Lookup(c, &got));
    {
        AnalysisCache overnight(cacheFile);
        overnight.Store(c, someFigures(30));
        ASSERT_TRUE(overnight.Save());
    }
    ASSERT_TRUE(reread.Lookup(c, &got));
    EXPECT_EQ(got, someFigures(30));
    // A file edited since is measured again.
    MakeWav(dir, "a.wav", 0.2);
    EXPECT_FALSE(reread.Lookup(a, &got));
    QFile::remove(b);
    EXPECT_FALSE(reread.Lookup(b, &got));
}

// Silence (no loudness) reads back as silence; a damaged or foreign cache file is an empty cache.
TEST(AnalysisCache, ReadsBackSilenceAndIgnoresDamage) {
    const QString dir = TempDir(), cacheFile = dir + "/cache";
    const QString a = MakeWav(dir, "a.wav", 0.1);
    FileAnalysis silent;
    silent.LengthMs = silent.CueOutMs = silent.SegueMs = 100;
    AnalysisCache cache(cacheFile);
    cache.Store(a, silent);
    ASSERT_TRUE(cache.Save());
    FileAnalysis got;
    ASSERT_TRUE(AnalysisCache(cacheFile).Lookup(a, &got));
    EXPECT_EQ(got, silent);

    QByteArray bytes = ReadBytes(cacheFile);
    WriteBytes(cacheFile, bytes.left(bytes.size() - 6));
    EXPECT_FALSE(AnalysisCache(cacheFile).Lookup(a, &got));
    WriteBytes(cacheFile, "something else\r\n" + bytes.mid(bytes.indexOf('\n') + 1));
    EXPECT_FALSE(AnalysisCache(cacheFile).Lookup(a, &got));
}

// The queue measures in the background and then answers from the cache at once.
TEST(AnalysisQueue, MeasuresOnceThenAnswersFromTheCache) {
    const QString dir = TempDir();
    const QString tone = MakeToneWav(dir, "t.wav", {{0.5, Silent}, {1, -20}});
    WriteBytes(dir + "/junk.wav", QByteArray(100, 'x'));
    AnalysisCache cache(dir + "/cache");
    AnalysisQueue queue(&cache);
    QSignalSpy ready(&queue, &AnalysisQueue::Ready), failed(&queue, &AnalysisQueue::Failed);
    queue.Request(tone);
    queue.Request(tone); // already waiting: measured once
    queue.Request(dir + "/junk.wav", true);
    queue.WaitForDone();
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0][0].toString(), tone);
    EXPECT_NEAR(ready[0][1].value<FileAnalysis>().CueInMs, 500, 1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(QFile::exists(dir + "/cache")); // written when the queue ran dry

    queue.Request(tone);
    EXPECT_EQ(ready.size(), 2); // from the cache, without waiting
    EXPECT_EQ(queue.Pending(), 0);
}
