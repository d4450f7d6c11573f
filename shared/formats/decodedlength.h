#pragma once
// Lengths of the formats that have no header reader of their own (FLAC, Ogg Vorbis, Opus), from
// the decoder, and the test that a file can be played at all.
#include <QString>

// Seconds as the decoder counts the file's frames; 0 when it cannot open the file.
double DecodedFileSeconds(const QString& path);

// What the programs say when a file is refused for a list.
extern const QString NotPlayableText;

// A WAV, MP3, FLAC, Ogg Vorbis or Opus file (by its name) that the decoder opens and that holds
// some audio. Never shows a message.
bool IsPlayableAudio(const QString& path);

// IsPlayableAudio, or else the operator is told (NotPlayableText and the path, in a box with the
// given title) and false comes back: a list never takes a file that would play as silence.
bool AcceptForList(const QString& path, const QString& boxTitle);
