#include "audiodiagnostics.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Kept in memory while no file is set; a process without one keeps only the latest lines.
constexpr int MaxPending = 200;
} // namespace

void AudioDiagnostics::SetFile(const QString& path) {
    path_ = path;
    if (path_.isEmpty())
        return;
    Append(pending_);
    pending_.clear();
}

void AudioDiagnostics::Write(const QString& text) {
    const QString line =
        QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz") + "  " + text;
    if (path_.isEmpty()) {
        pending_.append(line);
        if (pending_.size() > MaxPending)
            pending_.removeFirst();
        return;
    }
    Append({line});
}

// Appended and closed at once, as the other logs are, so the file may be read or copied any time.
// The log directory is made when missing: this record matters most when little else worked.
void AudioDiagnostics::Append(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    for (const QString& line : lines)
        file.write(line.toUtf8() + "\r\n");
}
