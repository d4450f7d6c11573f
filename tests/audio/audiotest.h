#pragma once
// Fixtures of the playback tests: tone files with a known onset, and MP3s made with lame.
#include <QString>

// A 16-bit WAV of the given rate and channels: silence for silenceSeconds, then a 1 kHz tone
// at half scale until totalSeconds.
QString MakeOnsetWav(const QString& dir, const QString& name, double silenceSeconds,
                     double totalSeconds, int rate = 44100, int channels = 2);

// 16-bit stereo noise at 44.1 kHz from a fixed seed: no period, so a stretch of it is found at
// exactly one place in the output.
QString MakeNoiseWav(const QString& path, double seconds);

// The MP3 of a WAV, beside it; an empty text when lame is not installed or failed. Encoding
// starts a program (fork and exec), which must not happen while engine threads run, so every
// MP3 the tests use is made before the first test starts (see audiotest.cpp) and this hands out
// a copy; a WAV that was not prepared fails the test.
QString EncodeMp3(const QString& wavPath, const QString& mp3Name);

// True when lame can be run.
bool HaveLame();
