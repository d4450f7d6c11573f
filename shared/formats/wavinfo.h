#pragma once
// Length of a WAV file from its RIFF header, without decoding.
#include <QByteArray>
#include <QString>

// Seconds; 0 when the file cannot be measured, after telling the operator why in a message box.
// Never more than the audio bytes present: the header of a file cut short claims too much.
double WavFileSeconds(const QString& path);

class ReadOnlyFile;
// The same on a file already opened from path with a head of WavHeadBytes (path names it in
// the messages).
constexpr qint64 WavHeadBytes = 512;
double WavFileSeconds(const ReadOnlyFile& file, const QString& path);

// The audio bytes the data chunk states and those the file holds behind its header, read without
// messages; both -1 when the file has no usable header. A file cut short states more than it holds.
struct WavDataBytes {
    qint64 stated = -1;
    qint64 present = -1;
};
WavDataBytes WavDataExtent(const QString& path);
