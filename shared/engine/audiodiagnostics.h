#pragma once
// The audio engine's own record: one timed line for each thing it did with the outputs, so that
// a station can tell afterwards what happened while nobody was watching.
#include <QString>
#include <QStringList>

class AudioDiagnostics {
public:
    // Lines written before a file is set, or while it cannot be written, are kept and written
    // to it later. A missing directory is made (one level), as the logs make theirs.
    void SetFile(const QString& path);
    QString File() const { return path_; }
    void Write(const QString& text);

private:
    void Append(const QStringList& lines);
    QString path_;
    QStringList pending_;
};
