#include "appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString WithoutTrailingSeparator(const QString& dir) {
    return QDir::toNativeSeparators(QDir::cleanPath(dir));
}
} // namespace

QString AppDir() {
    const QString home = qEnvironmentVariable("JINGLOX_HOME");
    if (!home.isEmpty())
        return WithoutTrailingSeparator(home);
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (QFileInfo(exeDir).isWritable())
        return WithoutTrailingSeparator(exeDir);
    // An installed package: the program directory is read-only, so settings, layouts and logs
    // live in the user's data directory.
    const QString data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/jinglox";
    QDir().mkpath(data);
    return WithoutTrailingSeparator(data);
}
