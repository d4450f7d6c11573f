#include "audiodiagnostics.h"

#include "textcodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Kept in memory while the file cannot be written; only the latest lines.
constexpr int MaxPending = 200;
} // namespace

void AudioDiagnostics::SetFile(const QString& path) {
    path_ = path;
    Append({});
}

void AudioDiagnostics::Write(const QString& text) {
    Append({QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz") + "  " + text});
}

// Appended and closed at once, as the other logs are, so the file may be read or copied any time.
// Its directory is made (one level) as the logs make theirs, so that the record starts with the
// first event; while it cannot be made or written, the lines wait in memory.
void AudioDiagnostics::Append(const QStringList& lines) {
    for (const QString& line : lines)
        pending_.append(EscapeControls(line));
    while (pending_.size() > MaxPending)
        pending_.removeFirst();
    if (path_.isEmpty() || pending_.isEmpty())
        return;
    const QDir dir = QFileInfo(path_).absoluteDir();
    if (!dir.exists() && !QDir().mkdir(dir.path()))
        return;
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    for (const QString& line : pending_)
        file.write(line.toUtf8() + "\r\n");
    pending_.clear();
}
