#include "startprogram.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kFileNotFound = 53;
constexpr int kPathFileAccessError = 75;

bool Fail(int number, const QString& text, int* errorNumber, QString* description) {
    if (errorNumber)
        *errorNumber = number;
    if (description)
        *description = text;
    return false;
}

// The program as it will be started, or "" when there is no such program.
QString FindProgram(const QString& program) {
    if (program.contains(u'/') || program.contains(u'\\')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

bool StartProgram(const QString& command, const QStringList& extraArgs, bool fallbackToOpener,
                  int* errorNumber, QString* description) {
    // A setting that names an existing file is that program, blanks, quotes and all; only
    // anything else is a command line of program and arguments.
    QStringList args;
    QString program;
    if (QFileInfo(command).isFile()) {
        program = command;
    } else {
        args = QProcess::splitCommand(command);
        program = args.isEmpty() ? QString() : args.takeFirst();
    }
    args += extraArgs;
    QString found = program.isEmpty() ? QString() : FindProgram(program);
    if (found.isEmpty()) {
#ifndef Q_OS_WIN
        if (!fallbackToOpener || extraArgs.isEmpty())
            return Fail(kFileNotFound, "File not found", errorNumber, description);
        // The desktop's opener shows the file in whatever program the user chose for it.
        found = QStandardPaths::findExecutable("xdg-open");
        if (found.isEmpty())
            return Fail(kFileNotFound, "File not found", errorNumber, description);
        args = QStringList{extraArgs.first()};
#else
        Q_UNUSED(fallbackToOpener);
        return Fail(kFileNotFound, "File not found", errorNumber, description);
#endif
    }
    if (!QProcess::startDetached(found, args))
        return Fail(kPathFileAccessError, "Path/File access error", errorNumber, description);
    if (errorNumber)
        *errorNumber = 0;
    if (description)
        description->clear();
    return true;
}
