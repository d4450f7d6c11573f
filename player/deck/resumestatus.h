#pragma once
// The resume file's writer: the playback status keys of [AutoResume], written in one atomic
// replacement.
#include <QList>
#include <QString>
#include <utility>

// Writes the keys to resumeFile; the keys not given keep their values. Returns WriteINI's message
// for a failure (for a box), empty when written.
QString WriteResumeKeys(const QString& resumeFile, const QList<std::pair<QString, QString>>& keys);
