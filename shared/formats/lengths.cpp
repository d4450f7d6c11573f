#include "lengths.h"

#include "autocart.h"
#include "decodedlength.h"
#include "events.h"
#include "filebytes.h"
#include "global.h"
#include "mp3time.h"
#include "wavinfo.h"

namespace {
double measure(const QString& kind, const ReadOnlyFile& file, const QString& path,
               LengthCopy copy) {
    if (kind == u"MP3")
        return Mp3FileMilliseconds(file, path, copy == LengthCopy::Editor) / 1000.0;
    if (kind == u"WAV")
        return WavFileSeconds(file, path);
    return DecodedFileSeconds(path); // FLAC, Ogg Vorbis, Opus: no header tells their length
}

// What FileExists tells of a path whose file opened and read (so it is no directory or pipe): a
// name that is no hidden one and holds no wildcard.
bool openedFileExists(const QString& path) {
#ifdef Q_OS_UNIX
    const QString name = FilePart(path);
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'*') &&
           !name.contains(u'?');
#else
    return FileExists(path);
#endif
}

qint64 headBytes(const QString& kind) {
    return kind == u"MP3" ? Mp3HeadBytes : kind == u"WAV" ? WavHeadBytes : 1;
}
} // namespace

double GetFileLength(const QString& path, LengthCopy copy) {
    const QString kind = AudioKind(path);
    // A NUL would cut the path short when the file is opened: it names no file.
    if (kind.isEmpty() || path.contains(QChar(0)))
        return 0;
    // Lists of thousands of files are measured on every total: the file is opened once, and
    // only a name that does not open as written is looked up in other letter case.
    {
        const ReadOnlyFile file(path, headBytes(kind));
        if (file.IsOpen() && (copy == LengthCopy::Editor || openedFileExists(path)))
            return measure(kind, file, path, copy);
    }
    QString resolved = ResolveFileCase(path);
    if (resolved.isEmpty()) {
        if (copy == LengthCopy::Player)
            return 0;
        resolved = path; // the editor's reader reports what is wrong with it
    }
    const ReadOnlyFile file(resolved, headBytes(kind));
    return measure(kind, file, resolved, copy);
}

double ListEntryLength(const QString& path, LengthCopy copy) {
    // The player's GetFileLength tests the file itself; the editor's must not meet a missing one.
    if (copy == LengthCopy::Editor && !FileExists(path))
        return 0;
    const double seconds = GetFileLength(path, copy);
    return copy == LengthCopy::Player ? seconds * 1000 : seconds;
}

float ListTotalTime(const QStringList& paths, int n, LengthCopy copy,
                    const std::function<void()>& afterEach) {
    if (paths.isEmpty())
        return 0;
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        if (i < paths.size())
            sum = float(sum + ListEntryLength(paths[i], copy));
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
