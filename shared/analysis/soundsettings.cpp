/*
 * Converts the sound settings between a struct and INI text. Reading checks each key by itself, so
 * one bad value costs only that setting its stored value. Key names are spelled out in both the
 * reader and the writer and must match.
 */
#include "soundsettings.h"

#include "settings.h"

namespace {
const QString Section = "Sound";

bool ReadFlag(const QString& ini, const QString& key, bool fallback) {
    bool ok = false;
    // Text that is not a whole number, such as "true", clears ok and gives the fallback; any
    // nonzero number, even -1, means on.
    const int v = ReadINI(ini, Section, key, "").toInt(&ok);
    return ok ? v != 0 : fallback;
}

// Numbers are written with a point in every locale.
double ReadNumber(const QString& ini, const QString& key, double fallback, double lo, double hi) {
    bool ok = false;
    const double v = ReadINI(ini, Section, key, "").toDouble(&ok);
    // Out-of-range values are replaced, not clamped: a Segue Overlap of 45 reads as the default 3,
    // not 30. NaN fails both comparisons and also falls back.
    return ok && v >= lo && v <= hi ? v : fallback;
}

QString Flag(bool on) {
    return on ? "1" : "0";
}

QString Number(double v) {
    // Six significant digits are kept, so -18.123456 is stored as -18.1235 and no longer compares
    // equal when read back.
    return QString::number(v, 'g', 6);
}
} // namespace

SoundSettings ReadSoundSettings(const QString& ini) {
    const SoundSettings d;
    SoundSettings s;
    s.Loudness = ReadFlag(ini, "Loudness", d.Loudness);
    s.ProgrammeTargetLufs = ReadNumber(ini, "Programme Target", d.ProgrammeTargetLufs, -70, 0);
    s.CartsTargetLufs = ReadNumber(ini, "Carts Target", d.CartsTargetLufs, -70, 0);
    s.TruePeakCeilingDbtp = ReadNumber(ini, "True Peak Ceiling", d.TruePeakCeilingDbtp, -20, 0);
    s.CuePoints = ReadFlag(ini, "Cue Points", d.CuePoints);
    s.Segue = ReadFlag(ini, "Segue", d.Segue);
    s.SegueOverlapSeconds = ReadNumber(ini, "Segue Overlap", d.SegueOverlapSeconds, 0, 30);
    s.SilenceThresholdDbfs = ReadNumber(ini, "Silence Threshold", d.SilenceThresholdDbfs, -120, 0);
    s.SilenceSeconds = ReadNumber(ini, "Silence Time", d.SilenceSeconds, 1, 3600);
    s.SkipOnSilence = ReadFlag(ini, "Skip On Silence", d.SkipOnSilence);
    return s;
}

bool WriteSoundSettings(const QString& ini, const SoundSettings& s) {
    bool ok = true;
    // The &= operator does not short-circuit, so later keys are still written after one fails;
    // false can therefore mean a partly updated section.
    ok &= WriteINI(ini, Section, "Loudness", Flag(s.Loudness));
    ok &= WriteINI(ini, Section, "Programme Target", Number(s.ProgrammeTargetLufs));
    ok &= WriteINI(ini, Section, "Carts Target", Number(s.CartsTargetLufs));
    ok &= WriteINI(ini, Section, "True Peak Ceiling", Number(s.TruePeakCeilingDbtp));
    ok &= WriteINI(ini, Section, "Cue Points", Flag(s.CuePoints));
    ok &= WriteINI(ini, Section, "Segue", Flag(s.Segue));
    ok &= WriteINI(ini, Section, "Segue Overlap", Number(s.SegueOverlapSeconds));
    ok &= WriteINI(ini, Section, "Silence Threshold", Number(s.SilenceThresholdDbfs));
    ok &= WriteINI(ini, Section, "Silence Time", Number(s.SilenceSeconds));
    ok &= WriteINI(ini, Section, "Skip On Silence", Flag(s.SkipOnSilence));
    return ok;
}
