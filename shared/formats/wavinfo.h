#pragma once
// Length of a WAV file from its RIFF header, without decoding.
#include <QByteArray>
#include <QString>

// Seconds; 0 when the file cannot be measured, after telling the operator why in a message box.
double WavFileSeconds(const QString& path);

class ReadOnlyFile;
// The same on a file already opened from path with a head of WavHeadBytes (path names it in
// the messages).
constexpr qint64 WavHeadBytes = 512;
double WavFileSeconds(const ReadOnlyFile& file, const QString& path);
