#pragma once
// The title an MP3 file's tags carry: the ID3v2 title frame (TIT2, or TT2 in version 2.2) at the
// start of the file, else the ID3v1 title at its end. Reads only the tag bytes.
#include <QByteArray>
#include <QString>

// The title, blanks trimmed; "" when the file has no readable title.
QString Id3Title(const QString& path);

// The same on bytes: head is the start of the file (the whole ID3v2 tag when there is one,
// however much of it was read), tail its last 128 bytes (or fewer for a short file).
QString Id3TitleFromBytes(const QByteArray& head, const QByteArray& tail);
