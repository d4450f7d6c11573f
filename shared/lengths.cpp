#include "lengths.h"

#include "autocart.h"
#include "events.h"
#include "global.h"
#include "mp3time.h"
#include "wavinfo.h"

#include <QListWidget>
#include <QPointer>

double GetFileLength(const QString& path, LengthCopy copy) {
    // A name written in other letter case than on the disk names the file on the disk, as it
    // does for FileExists.
    QString file = ResolveFileCase(path);
    if (file.isEmpty()) {
        if (copy == LengthCopy::Player)
            return 0;
        file = path; // the editor's reader reports what is wrong with it
    }
    const QString kind = AudioKind(path);
    if (kind == u"MP3")
        return Mp3FileMilliseconds(file, copy == LengthCopy::Editor) / 1000.0;
    if (kind == u"WAV")
        return WavFileSeconds(file);
    return 0;
}

namespace {
// One entry's share of a list total: player milliseconds, editor seconds, in single precision.
float entryLength(const QString& path, LengthCopy copy) {
    if (!FileExists(path))
        return 0;
    const double seconds = GetFileLength(path, copy);
    return float(copy == LengthCopy::Player ? seconds * 1000 : seconds);
}
} // namespace

float ListTotalTime(QListWidget* list, int n, LengthCopy copy) {
    // The list may change or go away while events are processed between entries; each entry is
    // read afresh and one that is gone is skipped.
    QPointer<QListWidget> guard(list);
    if (!guard || guard->count() == 0)
        return 0;
    float sum = 0;
    for (int i = 0; i < n && guard; ++i) {
        if (const QListWidgetItem* item = guard->item(i))
            sum += entryLength(item->text(), copy);
        DoEvents();
    }
    return sum;
}

float ListTotalTime(const QStringList& paths, int n, LengthCopy copy,
                    const std::function<void()>& afterEach) {
    if (paths.isEmpty())
        return 0;
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        if (i < paths.size())
            sum += entryLength(paths[i], copy);
        if (afterEach)
            afterEach();
    }
    return sum;
}

double GetAutoCartLength(const QString& path) {
    double sum = 0;
    for (const QString& entry : ReadAutoCartLengthEntries(path))
        sum += GetFileLength(entry, LengthCopy::Player);
    return sum;
}
