#include "playlog.h"

#include "clock.h"
#include "global.h"
#include "msgbox.h"
#include "textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

QString LogTime(const QDateTime& t) {
    return t.toString("HH:mm:ss");
}
QString LogDate(const QDateTime& t) {
    return t.toString("MM-dd-yyyy");
}

// "01-02-2006" gives "01-02-06.LOG".
QString DayLogName(const QDateTime& t) {
    QString date = LogDate(t);
    return date.left(6) + date.right(2) + ".LOG";
}

// Lines that could not be written, by log file, and what went wrong, until a write succeeds.
QMutex troubleMutex;
QHash<QString, QStringList> unwritten;
QString trouble;

// Appends the lines, each ended by CR LF, in one write. Lines a failed write could not store are
// kept and written before the next entry of their file; the failure is told by LogWriteTrouble.
// A name or message never breaks a line: control characters in it are spelt out.
void AppendLines(const QString& path, const QStringList& lines) {
    const QMutexLocker lock(&troubleMutex);
    // For a log that stays out of reach, the newest lines are held back, within bounds.
    QStringList all = unwritten.value(path) + lines;
    if (all.size() > 5000)
        all = all.mid(all.size() - 5000);
    QString text;
    for (const QString& line : all)
        text += EscapeControls(line) + NewLine;
    const QByteArray bytes = EncodeText(text);
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                         file.write(bytes) == bytes.size() && file.flush();
    if (written) {
        unwritten.remove(path);
        if (unwritten.isEmpty())
            trouble.clear();
        return;
    }
    // A part written before the failure is left as it is: the whole entry follows again.
    unwritten.insert(path, all);
    trouble = "Cannot write " + path + ": " + file.errorString();
}

// Makes dir (one level). Returns 0, or the error number and description of the failure.
int MakeLogDir(const QString& dir, QString* description) {
    const QString clean = QDir::cleanPath(dir); // no trailing separator
    if (dir.isEmpty() || !QFileInfo(QFileInfo(clean).absolutePath()).isDir()) {
        *description = "Path not found";
        return 76;
    }
    if (!QDir().mkdir(clean)) {
        *description = "Path/File access error";
        return 75;
    }
    return 0;
}

bool outputSilent = false;

} // namespace

QString LogWriteTrouble() {
    const QMutexLocker lock(&troubleMutex);
    return trouble;
}

void SetPlayLogOutputSilent(bool on) {
    outputSilent = on;
}

void WriteLogEntry(const QString& logDir, const QString& text, int kind) {
    if (!DirExists(logDir)) {
        QString description;
        int number = MakeLogDir(logDir, &description);
        if (number != 0)
            MsgBox("Error creating Log directory!" + NewLine + "Error #" + NumText(number) +
                       NewLine + description,
                   vbExclamation);
    }
    QDateTime now = Now();
    QString time = LogTime(now);
    QString date = LogDate(now);
    QStringList lines;
    switch (kind) {
    case 1:
        lines << "[AutoCart Started at " + time + " on " + date + "]";
        break;
    case 2:
        lines << "[AutoCart Ended at " + time + " on " + date + "]" << QString();
        break;
    case 3:
        lines << time + "  " + text + (outputSilent ? " [OUTPUT SILENT]" : "");
        break;
    case 4:
        lines << "Did Not Play '" + text + "' -File Not Found Error.";
        break;
    case 6:
        lines << "Did Not Play '" + text + "' -File Could Not Be Played.";
        break;
    case 5:
        lines << QString() << time + "  Message: " + text << QString();
        break;
    default:
        return;
    }
    AppendLines(JoinPath(logDir, DayLogName(now)), lines);
}

void WriteErrorLog(const QString& logDir, const QString& path, bool found) {
    WriteErrorLogMessage(logDir,
                         "Error Playing file '" + path +
                             (found ? "' -File Could Not Be Played!" : "' -File Not Found!"));
}

void WriteErrorLogMessage(const QString& logDir, const QString& message) {
    // With the play log off nothing else would ever make the directory, and every record of a
    // file that did not play would be lost. A failure here stays quiet.
    if (!DirExists(logDir)) {
        QString description;
        MakeLogDir(logDir, &description);
    }
    QDateTime now = Now();
    AppendLines(
        JoinPath(logDir, "ERROR.LOG"),
        {message, "Error occurred at " + LogTime(now) + " on " + LogDate(now), "----------"});
}

void WriteAudioNotice(const QString& logDir, const QString& text) {
    if (!DirExists(logDir))
        return; // the run's own entries make it
    AppendLines(JoinPath(logDir, DayLogName(Now())), {LogTime(Now()) + "  [" + text + "]"});
}

void WriteAudioErrorLog(const QString& logDir, const QString& message) {
    WriteErrorLogMessage(logDir, "Audio output error: " + message);
}

bool CheckPlayFile(const QString& path, bool loggingOn, const QString& logDir, QString* foundPath) {
    namespace fs = std::filesystem;
    QString name = FilePart(path);
    // Only ordinary, visible files are found; a name with wildcards names no file.
    if (name.isEmpty() || name.startsWith('.') || name.contains('*') || name.contains('?'))
        return false;

    std::error_code ec;
    fs::file_status status = fs::status(path.toStdString(), ec);
    if (ec && status.type() != fs::file_type::not_found) {
        // The lookup itself failed (unreachable share, refused name, no access, I/O error).
        if (loggingOn)
            WriteLogEntry(logDir, path, 4);
        return false;
    }
    if (status.type() == fs::file_type::regular) {
        if (foundPath)
            *foundPath = path;
        return true;
    }
    if (status.type() != fs::file_type::not_found)
        return false;

    // The name on disk may differ in the case of its letters only.
    QDir dir(PathPart(path).isEmpty() ? QString(".") : PathPart(path));
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString& file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0) {
            if (foundPath)
                *foundPath = PathPart(path) + file;
            return true;
        }
    }
    return false;
}
