#pragma once
// Length of an MP3 file from its first frame header, without decoding.
#include <QString>

// Whole milliseconds; 0 when the file cannot be measured. The editor's copy tells the operator
// when no frame header is found; the player's says nothing.
int Mp3FileMilliseconds(const QString& path, bool editorMessages);
