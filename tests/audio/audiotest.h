#pragma once
// Fixtures of the playback tests: tone files with a known onset, and MP3s made with lame.
#include <QString>

// A 16-bit WAV of the given rate and channels: silence for silenceSeconds, then a 1 kHz tone
// at half scale until totalSeconds.
QString MakeOnsetWav(const QString& dir, const QString& name, double silenceSeconds,
                     double totalSeconds, int rate = 44100, int channels = 2);

// Encodes a WAV into an MP3 beside it with lame; an empty text when lame is not installed or
// failed.
QString EncodeMp3(const QString& wavPath, const QString& mp3Name);

// True when lame can be run.
bool HaveLame();
