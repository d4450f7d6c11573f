#include "decodedlength.h"

#include "global.h"
#include "msgbox.h"

#include <QFile>
#include <sndfile.h>

const QString NotPlayableText = "Not a playable audio file (WAV, MP3, FLAC, Ogg, Opus)";

namespace {
// Frames and rate of the file as the decoder sees it; false when it cannot open it.
bool decodedInfo(const QString& path, SF_INFO* info) {
    *info = SF_INFO{};
    // A NUL would cut the path short; only a regular file is opened (a FIFO would wait for a
    // writer).
    const QString resolved = path.contains(QChar(0)) ? QString() : ResolveFileCase(path);
    if (resolved.isEmpty())
        return false;
    SNDFILE* file = sf_open(QFile::encodeName(resolved).constData(), SFM_READ, info);
    if (!file)
        return false;
    sf_close(file);
    return info->samplerate > 0 && info->channels > 0;
}
} // namespace

double DecodedFileSeconds(const QString& path) {
    SF_INFO info;
    if (!decodedInfo(path, &info) || info.frames <= 0)
        return 0;
    return double(info.frames) / double(info.samplerate);
}

bool IsPlayableAudio(const QString& path) {
    if (AudioKind(path).isEmpty())
        return false;
    SF_INFO info;
    return decodedInfo(path, &info) && info.frames > 0;
}

bool AcceptForList(const QString& path, const QString& boxTitle) {
    if (IsPlayableAudio(path))
        return true;
    MsgBox(NotPlayableText + NewLine + path, vbExclamation, boxTitle);
    return false;
}
