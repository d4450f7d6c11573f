#pragma once
// Length of an MP3 file from its first frame header, without decoding.
#include <QString>
#include <QtGlobal>

// Whole milliseconds; 0 when the file cannot be measured. The editor's copy tells the operator
// when no frame header is found, naming the file on a line of its own; the player's says nothing.
int Mp3FileMilliseconds(const QString& path, bool editorMessages);

class ReadOnlyFile;
// The same on a file already opened from path with a head of Mp3HeadBytes.
constexpr qint64 Mp3HeadBytes = 4096;
int Mp3FileMilliseconds(const ReadOnlyFile& file, const QString& path, bool editorMessages);
