#pragma once
// Text files are written as UTF-8; text read that is not valid UTF-8 is taken as Windows-1252, so
// that files from older systems still read.
#include <QByteArray>
#include <QString>

// A leading UTF-8 byte order mark is dropped.
QString DecodeText(const QByteArray& bytes);
// The same, line by line (lines end at CR or LF): each line is UTF-8 where it is valid UTF-8 and
// Windows-1252 where not, so that one line from an older system costs the others nothing.
QString DecodeTextByLine(const QByteArray& bytes);
QByteArray EncodeText(const QString& text);

// One line of a log as it may be written: each control character (C0, DEL, C1) and each line or
// paragraph separator is spelt out as "\xNN" or "\uNNNN", so that a name from a file, a tag or
// a device can neither split the line nor send escape sequences to a terminal showing the log.
QString EscapeControls(const QString& line);

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no cut sequence at the end).
bool IsValidUtf8(const QByteArray& bytes);
// Well-formed UTF-8 as text, a byte order mark at its start kept as U+FEFF.
QString DecodeUtf8(const QByteArray& bytes);
// Each byte as its Windows-1252 character; the five unassigned bytes map to the C1 controls of
// the same value, as Windows does.
QString DecodeWindows1252(const QByteArray& bytes);
