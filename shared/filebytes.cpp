#include "filebytes.h"

#include <QFile>
#include <cerrno>

namespace {
bool openForReading(QFile& file, FileOpenError* error) {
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
