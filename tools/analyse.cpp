// acrtool analyse: the loudness figures and cue points of audio files, from the cache where it
// has them, measured and added to it where not.
#include "analysis.h"
#include "analysiscache.h"
#include "autocart.h"
#include "commands.h"
#include "global.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {
void print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A figure in the table: one decimal, "-inf" for silence.
QString Cell(double v, int width) {
    return (std::isfinite(v) ? QString::number(v, 'f', 1) : QString("-inf")).rightJustified(width);
}

// Takes milliseconds and pads on the left: 12345 ms at width 11 gives "12.345" after five spaces.
// Dividing by 1000.0 rather than 1000 keeps the fraction.
QString Seconds(int ms, int width) {
    return QString::number(ms / 1000.0, 'f', 3).rightJustified(width);
}

QJsonValue JsonNumber(double v) {
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); // silence has no loudness: null
}

QJsonObject Json(const QString& path, const FileAnalysis& a) {
    return {{"path", path},
            {"loudness_lufs", JsonNumber(a.IntegratedLufs)},
            {"loudness_range_lu", a.RangeLu},
            {"true_peak_dbtp", JsonNumber(a.TruePeakDbtp)},
            {"cue_in_s", a.CueInMs / 1000.0},
            {"cue_out_s", a.CueOutMs / 1000.0},
            {"segue_s", a.SegueMs / 1000.0},
            {"length_s", a.LengthMs / 1000.0}};
}

// The audio files an argument names: itself, or every file of every group of an AutoCart file.
bool Expand(const QString& arg, QStringList* files, int* status) {
    // Only the .acr ending, in any case, marks an AutoCart file. Other arguments pass through
    // unchecked, since CmdAnalyse tests each file for existence before measuring it.
    if (!arg.endsWith(".acr", Qt::CaseInsensitive)) {
        files->append(arg);
        return true;
    }
    if (!FileExists(arg)) {
        *status = Fail("file not found: " + arg);
        return false;
    }
    QString text;
    FileOpenError error;
    if (!ReadAutoCartText(ResolveFileCase(arg), &text, &error)) {
        *status = Fail("cannot read " + arg + ": " + error.Description);
        return false;
    }
    files->append(AutoCartLengthEntries(SplitAutoCartText(text)));
    return true;
}
} // namespace

int CmdAnalyse(const QStringList& arguments) {
    QStringList args = arguments;
    // Takes the switch out wherever it stands, so that what remains is file names only.
    const bool json = args.removeAll("--json") > 0;
    if (args.isEmpty())
        return Fail("wrong arguments; usage: acrtool analyse [--json] AUDIO...|ACR");
    int status = 0;
    QStringList files;
    // The result of Expand is not needed here: a bad argument has already set status to 2, and the
    // files of the other arguments are still analysed.
    for (const QString& arg : args)
        Expand(arg, &files, &status);

    AnalysisCache cache;
    QJsonArray results;
    if (!json)
        print("    LUFS    LRA   dBTP     CUE-IN    CUE-OUT      SEGUE     LENGTH  PATH\n");
    for (const QString& file : files) {
        if (!FileExists(file)) {
            status = Fail("file not found: " + file);
            continue;
        }
        // The resolved path serves the cache and the measurement, while the output shows the name
        // as it was given.
        const QString path = ResolveFileCase(file);
        FileAnalysis a;
        // A hit fills a and skips the measurement. On a miss the figures are stored only after
        // AnalyseFile succeeds, so a failed file leaves no entry behind.
        if (!cache.Lookup(path, &a)) {
            QString why;
            if (!AnalyseFile(path, &a, &why)) {
                // The failure is remembered in status, which later successes do not reset: one bad
                // file among ten still prints nine results and exits with 2.
                status = Fail("cannot analyse " + file + ": " + why);
                continue;
            }
            cache.Store(path, a);
        }
        if (json)
            results.append(Json(file, a));
        else
            print(Cell(a.IntegratedLufs, 8) + Cell(a.RangeLu, 7) + Cell(a.TruePeakDbtp, 7) +
                  Seconds(a.CueInMs, 11) + Seconds(a.CueOutMs, 11) + Seconds(a.SegueMs, 11) +
                  Seconds(a.LengthMs, 11) + "  " + file + '\n');
    }
    // JSON is printed in one piece after the loop, because the array is complete only then. With
    // no usable file it is still valid output, an empty array. Table rows appear as each file is
    // done.
    if (json)
        print(QString::fromUtf8(QJsonDocument(results).toJson(QJsonDocument::Indented)));
    QString why;
    // Saved once, after all files, and only when something changed. A failed save is told on
    // stderr but leaves the exit status alone, since the figures themselves were printed.
    if (cache.Dirty() && !cache.Save(&why))
        std::fputs(("acrtool: the analysis cache was not written: " + why + '\n').toUtf8(), stderr);
    return status;
}
