/*
 * Reads files as raw bytes in two ways. The free functions open a file through one shared helper,
 * which on POSIX refuses all but regular files, and give back its bytes or the reason for failing.
 * ReadOnlyFile instead holds one descriptor for its lifetime: the constructor reads the head, and
 * later Size and ReadAt calls build on what it found. On POSIX the head doubles as a cache, so a
 * short file may need no further system call.
 */
#include "filebytes.h"

#include <QFile>
#include <QFileInfo>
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
FileOpenError systemError(int number) {
    return {number, QString::fromLocal8Bit(std::strerror(number))};
}

// Opens a regular file for reading; anything else is refused before a read could block.
bool openForReading(QFile& file, FileOpenError* error) {
#ifdef Q_OS_WIN
    if (QFileInfo(file.fileName()).isDir()) {
        if (error)
            *error = systemError(EISDIR);
        return false;
    }
    // Cleared first, so that a value left by an earlier call is not reported as this failure; if
    // it is still 0 afterwards, QFile's own error code is used.
    errno = 0;
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    if (error) {
        error->Number = errno != 0 ? errno : int(file.error());
        error->Description = file.errorString();
    }
    return false;
#else
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that is read later.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int number = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        if (error)
            *error = {number, number == EISDIR ? QString::fromLocal8Bit(std::strerror(number))
                                               : QStringLiteral("Not a regular file")};
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns fd from here on and closes it; only when this open fails
    // must fd be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = {int(file.error()), file.errorString()};
        return false;
    }
    return true;
#endif
}
} // namespace

// A negative maxBytes means no limit. On any false return *bytes keeps its old content, because
// the data is gathered in a local array first.
bool ReadFileBytes(const QString& path, QByteArray* bytes, FileOpenError* error, qint64 maxBytes) {
    QFile file(path);
    if (!openForReading(file, error))
        return false;
    // The size is checked before anything is read, and again after, in case the file grew.
    if (maxBytes >= 0 && file.size() > maxBytes) {
        if (error)
            *error = systemError(EFBIG);
        return false;
    }
    QByteArray b = file.readAll();
    if (maxBytes >= 0 && b.size() > maxBytes) {
        if (error)
            *error = systemError(EFBIG);
        return false;
    }
    *bytes = std::move(b);
    return true;
}

bool ReadFileHead(const QString& path, qint64 maxBytes, QByteArray* bytes, FileOpenError* error) {
    QFile file(path);
    if (!openForReading(file, error))
        return false;
    *bytes = file.read(maxBytes);
    return true;
}

#ifdef Q_OS_WIN
// Binary mode keeps the C runtime from translating line ends. The head goes through ReadAt, which
// also fills size_; whole_ stays false here.
ReadOnlyFile::ReadOnlyFile(const QString& path, qint64 headBytes) {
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
// Seeks before each read, so calls may come in any order. The count is clipped to the file: with
// 1000 bytes, pos 900 and count 200 give 100 bytes.
QByteArray ReadOnlyFile::ReadAt(qint64 pos, qint64 count) const {
    if (fd_ < 0 || pos < 0 || count <= 0 || ::_lseeki64(fd_, pos, SEEK_SET) != pos)
        return {};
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
    // pread may deliver less than asked or be interrupted by a signal, so it is repeated until the
    // head is full or the file ends.
    while (done < head_.size()) {
        const ssize_t n = ::pread(fd_, head_.data() + done, size_t(head_.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) { // a directory (EISDIR) or a pipe (ESPIPE): no file to measure
            error_ = systemError(errno);
            ::close(fd_);
            // Makes IsOpen false and keeps the destructor from closing the descriptor a second
            // time.
            fd_ = -1;
            head_.clear();
            return;
        }
        if (n == 0)
            break;
        done += n;
    }
    head_.resize(done);
    // A short head proves that the end was reached: 1000 bytes read of 4096 wanted give size_
    // 1000, and Size needs no fstat. A file of exactly headBytes bytes does not count as whole.
    if (done < headBytes) {
        whole_ = true;
        size_ = done;
    }
}
ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0)
        ::close(fd_);
}
// A negative size_ means not yet asked. The answer is kept, and a failure is kept as 0.
qint64 ReadOnlyFile::Size() const {
    struct stat st {};
    if (size_ < 0)
        size_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    return size_;
}
QByteArray ReadOnlyFile::ReadAt(qint64 pos, qint64 count) const {
    if (fd_ < 0 || pos < 0 || count <= 0)
        return {};
    // With a 4096-byte head, pos 4000 and count 96 come from memory; count 97 is read from the
    // file in full, unless the head is the whole file.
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
