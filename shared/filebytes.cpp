/*
 * Reads files in one go through QFile, or piece by piece through a ReadOnlyFile that holds a
 * descriptor. Its constructor opens the file and loads the first bytes into head_; ReadAt and Size
 * then work from that state until the destructor closes the descriptor. When the open fails, fd_
 * is negative, error_ holds the reason and ReadAt returns nothing.
 */
#include "filebytes.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
bool openForReading(QFile& file, FileOpenError* error) {
    // Cleared first, so that a value found after a failed open is not left over from an earlier
    // call; if it is still 0, QFile's own error code is given instead.
    errno = 0;
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    if (error) {
        error->Number = errno != 0 ? errno : int(file.error());
        error->Description = file.errorString();
    }
    return false;
}
} // namespace

bool ReadFileBytes(const QString& path, QByteArray* bytes, FileOpenError* error) {
    QFile file(path);
    if (!openForReading(file, error))
        return false;
    *bytes = file.readAll();
    return true;
}

bool ReadFileHead(const QString& path, qint64 maxBytes, QByteArray* bytes, FileOpenError* error) {
    QFile file(path);
    if (!openForReading(file, error))
        return false;
    *bytes = file.read(maxBytes);
    return true;
}

namespace {
FileOpenError systemError(int number) {
    return {number, QString::fromLocal8Bit(std::strerror(number))};
}
} // namespace

#ifdef Q_OS_WIN
ReadOnlyFile::ReadOnlyFile(const QString& path, qint64 headBytes) {
    // Binary mode keeps the C runtime from turning CR LF into LF, which would make byte counts
    // differ from file offsets.
    fd_ = ::_wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_RDONLY | _O_BINARY);
    if (fd_ < 0) {
        error_ = systemError(errno);
        return;
    }
    head_ = ReadAt(0, headBytes);
}
ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0)
        ::_close(fd_);
}
qint64 ReadOnlyFile::Size() const {
    struct _stat64 st {};
    if (size_ < 0)
        size_ = fd_ >= 0 && ::_fstat64(fd_, &st) == 0 ? st.st_size : 0;
    return size_;
}
QByteArray ReadOnlyFile::ReadAt(qint64 pos, qint64 count) const {
    if (fd_ < 0 || pos < 0 || count <= 0 || ::_lseeki64(fd_, pos, SEEK_SET) != pos)
        return {};
    // With 100 bytes in the file, position 90 and count 50 give a 10-byte buffer; a position past
    // the end gives an empty one.
    QByteArray b(qsizetype(qMin(count, qMax<qint64>(Size() - pos, 0))), Qt::Uninitialized);
    const int n = b.isEmpty() ? 0 : ::_read(fd_, b.data(), unsigned(b.size()));
    b.resize(n > 0 ? n : 0);
    return b;
}
#else
ReadOnlyFile::ReadOnlyFile(const QString& path, qint64 headBytes) {
    // Non-blocking, so that a pipe given a file's name cannot stop the program.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = systemError(errno);
        return;
    }
    head_.resize(qsizetype(headBytes));
    qsizetype done = 0;
    while (done < head_.size()) {
        const ssize_t n = ::pread(fd_, head_.data() + done, size_t(head_.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) { // a directory (EISDIR) or a pipe (ESPIPE): no file to measure
            error_ = systemError(errno);
            ::close(fd_);
            fd_ = -1;
            head_.clear();
            return;
        }
        if (n == 0)
            break;
        done += n;
    }
    head_.resize(done);
    // Fewer bytes than asked for means the end was reached: a 1000-byte file with headBytes 4096
    // is held whole, so ReadAt answers from head_ alone.
    if (done < headBytes) {
        whole_ = true;
        size_ = done;
    }
}
ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0)
        ::close(fd_);
}
qint64 ReadOnlyFile::Size() const {
    struct stat st {};
    // A negative size_ means not measured yet. The first answer is kept, so later growth of the
    // file is not seen; a failed fstat counts as 0.
    if (size_ < 0)
        size_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    return size_;
}
QByteArray ReadOnlyFile::ReadAt(qint64 pos, qint64 count) const {
    if (fd_ < 0 || pos < 0 || count <= 0)
        return {};
    if (pos + count <= head_.size() || whole_)
        return head_.mid(pos, count);
    // Never more than the file holds, so that a stated size far beyond it allocates nothing.
    QByteArray b(qsizetype(qMin(count, qMax<qint64>(Size() - pos, 0))), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t n = ::pread(fd_, b.data() + done, size_t(b.size() - done), pos + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    b.resize(done);
    return b;
}
#endif
