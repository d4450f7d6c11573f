#pragma once
// The settings store: private-profile (INI) files read and written one value at a time, with the
// semantics station staff know from hand-editing these files. Every write replaces the file
// atomically.
#include <QByteArray>
#include <QString>

// The value of key in section, trimmed, at most 253 characters; the default when the file, the
// section or the key is missing. A key present with an empty value gives the empty text.
QString ReadINI(const QString& file, const QString& section, const QString& key,
                const QString& defaultValue);

// Stores value under (section, key), creating file, section and key as needed. On failure shows
// "Error writing to INI file!" followed by the reason and returns false.
bool WriteINI(const QString& file, const QString& section, const QString& key,
              const QString& value);

// The same two operations on the bytes of a file, without touching the disk (used by the above,
// by tools and by the fuzzers). ProfileSetString returns false when the value holds CR or LF.
QString ProfileGetString(const QByteArray& content, const QString& section, const QString& key,
                         const QString& defaultValue);
bool ProfileSetString(QByteArray& content, const QString& section, const QString& key,
                      const QString& value);

// Writes bytes to path through a temporary file beside it, flushed to the disk, then renamed over
// path. On failure the old file is left as it was, error receives the reason, false is returned.
// A missing directory is a failure; nothing is created.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
