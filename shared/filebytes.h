#pragma once
// Small file reads for the format readers. Each call opens, reads and closes the file, so nothing
// stays open between events.
#include <QByteArray>
#include <QString>

// Why a file could not be opened: the system's error number and its description.
struct FileOpenError {
    int Number = 0;
    QString Description;
};

// The whole file. False (with the reason) when it cannot be opened.
bool ReadFileBytes(const QString& path, QByteArray* bytes, FileOpenError* error = nullptr);

// At most maxBytes from the start of the file.
bool ReadFileHead(const QString& path, qint64 maxBytes, QByteArray* bytes,
                  FileOpenError* error = nullptr);
