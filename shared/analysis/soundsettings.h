#pragma once
// The player's [Sound] settings: loudness targets, cue points, segue and the silence alarm.
#include <QString>

struct SoundSettings {
    bool Loudness = true;
    double ProgrammeTargetLufs = -18;
    double CartsTargetLufs = -16;
    double TruePeakCeilingDbtp = -1;
    bool CuePoints = true;
    bool Segue = false;
    double SegueOverlapSeconds = 3;
    double SilenceThresholdDbfs = -50;
    double SilenceSeconds = 15;
    bool SkipOnSilence = false;

    bool operator==(const SoundSettings&) const = default;
};

// Reads [Sound] of iniFile; a key that is missing or not a number in its range keeps its default.
SoundSettings ReadSoundSettings(const QString& iniFile);
// Writes every key of [Sound]; false when a write failed (the settings store has said why).
bool WriteSoundSettings(const QString& iniFile, const SoundSettings& s);
