#pragma once
// What a file sounds like, measured without a window: its loudness (ITU-R BS.1770 / EBU R 128),
// loudness range, true peak, and where its sound begins, ends and fades. The file is decoded by
// the same library the voices play it with, so what is measured is what goes to air.
#include <QString>
#include <cmath>

struct FileAnalysis {
    // LUFS; minus infinity for a file without measurable sound (digital silence).
    double IntegratedLufs = -INFINITY;
    double RangeLu = 0;
    double TruePeakDbtp = -INFINITY; // the highest of the channels
    // Milliseconds from the start of the file: the first and the end of the last sound above the
    // floor, the point after which the ending stays the set drop below the loudness, the length.
    int CueInMs = 0, CueOutMs = 0, SegueMs = 0, LengthMs = 0;

    bool HasLoudness() const { return std::isfinite(IntegratedLufs); }
    bool operator==(const FileAnalysis&) const = default;
};

struct AnalysisOptions {
    double FloorDbfs = -60;  // sound below this sample level counts as silence for the cues
    double SegueDropLu = 10; // how far below its loudness the ending has fallen at the segue point
};

// Measures the file at path. False with a reason in *error when the file cannot be decoded.
bool AnalyseFile(const QString& path, FileAnalysis* result, QString* error = nullptr,
                 const AnalysisOptions& options = {});

// The gain in dB that brings a file's loudness to targetLufs without raising its true peak above
// ceilingDbtp; 0 for a file without measurable loudness. A file that already peaks above the
// ceiling is lowered even where that leaves it below the target.
double LoudnessGainDb(const FileAnalysis& figures, double targetLufs, double ceilingDbtp);

// What a list shows of a file's figures: "-17.2 LUFS, gain -0.8 dB"; "-17.2 LUFS" alone when
// loudness is not applied; "silent" for a file without measurable loudness.
QString LoudnessText(const FileAnalysis& figures, double targetLufs, double ceilingDbtp,
                     bool applied);
