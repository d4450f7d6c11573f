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

// The whole file. False (with the reason) when it cannot be opened, when it is no regular file
// (a directory, or a pipe that would wait for a writer forever) or, with maxBytes >= 0, when it
// holds more than maxBytes (EFBIG).
bool ReadFileBytes(const QString& path, QByteArray* bytes, FileOpenError* error = nullptr,
                   qint64 maxBytes = -1);

// At most maxBytes from the start of the file; refused as above when it is no regular file.
bool ReadFileHead(const QString& path, qint64 maxBytes, QByteArray* bytes,
                  FileOpenError* error = nullptr);

// A file open for reading for the length of one measurement, closed when it goes out of scope.
// Totals measure thousands of files in one go, so it costs as few system calls as it can: it
// opens the file and reads its first headBytes at once; the size is asked for only when needed.
class ReadOnlyFile {
public:
    ReadOnlyFile(const QString& path, qint64 headBytes);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opened, and its first bytes could be read: a directory or a pipe never is.
    bool IsOpen() const { return fd_ >= 0; }
    const FileOpenError& Error() const { return error_; }
    // The first headBytes bytes; fewer when the file is shorter.
    const QByteArray& Head() const { return head_; }
    qint64 Size() const;
    // count bytes from pos (fewer at the end of the file, none on an error).
    QByteArray ReadAt(qint64 pos, qint64 count) const;

private:
    int fd_ = -1;
    mutable qint64 size_ = -1;
    bool whole_ = false; // the head holds the whole file
    QByteArray head_;
    FileOpenError error_;
};
