#pragma once
// MPEG audio fixtures made in code: frame headers with chosen fields, files of equal frames, ID3
// tags and the VBR headers that encoders put into the first frame.
#include <QByteArray>

// The four header bytes. Fields take their bit values: version 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5,
// 1 reserved; layer 3 Layer I, 2 Layer II, 1 Layer III, 0 reserved; bitrate index 0-15;
// sample-rate index 0-3. crc adds a protection word after the header; channel mode 3 is mono.
QByteArray Mp3FrameHeader(int version, int layer, int bitrateIndex, int rateIndex,
                          bool padding = false, bool mono = false, bool crc = false);

// One frame: the header followed by zero bytes up to length.
QByteArray Mp3Frame(const QByteArray& header, int length);

// A first frame carrying a "Xing" header (or "Info" for constant bitrate) with a frame count,
// placed after the side information as encoders place it.
QByteArray XingFrame(const QByteArray& header, int length, quint32 frames, bool info = false,
                     bool withFrameCount = true);
// A first frame carrying a "VBRI" header with a frame count.
QByteArray VbriFrame(const QByteArray& header, int length, quint32 frames);

// A trailing ID3 version 1 tag: "TAG" and 125 more bytes.
QByteArray Id3v1Tag();
// A leading ID3 version 2 tag with a body of bodySize bytes of fill (0xFF stands for a cover
// picture or UTF-16 text); footer (version 2.4 only) appends the ten-byte footer.
QByteArray Id3v2Tag(int bodySize, char fill = 0, int majorVersion = 3, bool footer = false);
