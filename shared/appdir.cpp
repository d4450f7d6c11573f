#include "appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef JINGLOX_SHARE_FROM_BIN
#define JINGLOX_SHARE_FROM_BIN "../share/jinglox"
#endif

namespace {
QString Clean(const QString& dir) {
    return QDir::toNativeSeparators(QDir::cleanPath(dir));
}

// $JINGLOX_HOME, made when it names a directory that does not exist yet.
QString Home() {
    const QString home = qEnvironmentVariable("JINGLOX_HOME");
    if (!home.isEmpty() && !QFileInfo::exists(home))
        QDir().mkpath(home);
    return home;
}

QString ExeDir() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QDir::currentPath();
}

QString ShareDir() {
    return Clean(ExeDir() + "/" + JINGLOX_SHARE_FROM_BIN);
}

// An installed program: one whose directory it may not write to, or one in an installation
// prefix, so that even a program run by root keeps its files out of /usr/bin.
bool Installed() {
    return !QFileInfo(ExeDir()).isWritable() || QFileInfo(ShareDir()).isDir();
}

QString UserDir(QStandardPaths::StandardLocation location) {
    const QString dir = Clean(QStandardPaths::writableLocation(location) + "/jinglox");
    QDir().mkpath(dir);
    return dir;
}

// Settings files that an earlier version kept in its program directory.
const char* const kSettingsFiles[] = {"Jinglox.ini", "Sequara.ini", "Favorite.dir"};

void AdoptEarlierSettings(const QString& settingsDir) {
    const QString earlier[] = {
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/jinglox",
        ExeDir()};
    for (const char* name : kSettingsFiles) {
        const QString target = settingsDir + "/" + name;
        for (const QString& dir : earlier) {
            if (QFile::copy(dir + "/" + name, target))
                break;
        }
    }
}
} // namespace

QString AppDir() {
    const QString home = Home();
    if (!home.isEmpty())
        return Clean(home);
    if (!Installed())
        return Clean(ExeDir());
    return UserDir(QStandardPaths::GenericDataLocation);
}

QString SettingsDir() {
    const QString home = Home();
    if (!home.isEmpty())
        return Clean(home);
    if (!Installed())
        return Clean(ExeDir());
    const QString dir =
        Clean(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/jinglox");
    if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
        AdoptEarlierSettings(dir);
    return dir;
}

QString HelpFilePath(const QString& name) {
    for (const QString& dir : {ExeDir(), ShareDir()}) {
        const QString path = Clean(dir + "/" + name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return Clean(AppDir() + "/" + name);
}
