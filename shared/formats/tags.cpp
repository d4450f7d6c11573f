#include "tags.h"

#include "global.h"

#include <QFile>
#include <QFileInfo>
#include <fileref.h>
#include <tag.h>
#include <wavfile.h>

namespace {
QString text(const TagLib::String& s) {
    // One line: a tag holding a line break would split a log or a stream title in two.
    QString t = QString::fromUtf8(s.toCString(true));
    t.replace(u'\r', u' ').replace(u'\n', u' ');
    return t.trimmed();
}
} // namespace

TrackTags ReadTrackTags(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    // The audio properties are not needed: reading them would scan a whole variable-bitrate file.
    const TagLib::FileRef file(QFile::encodeName(path).constData(), false);
    const TagLib::Tag* tag = file.isNull() ? nullptr : file.tag();
    if (!tag)
        return {};
    TrackTags names{text(tag->title()), text(tag->artist())};
    // A WAV file's tag is its ID3 chunk; the INFO list that broadcast tools write is read for
    // what that leaves out.
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.file()); wav && wav->hasInfoTag()) {
        if (names.title.isEmpty())
            names.title = text(wav->InfoTag()->title());
        if (names.artist.isEmpty())
            names.artist = text(wav->InfoTag()->artist());
    }
    return names;
}

TrackTags TrackNames(const QString& path) {
    if (path.isEmpty())
        return {};
    TrackTags names = ReadTrackTags(path);
    if (names.title.isEmpty())
        names.title = QFileInfo(FilePart(path)).completeBaseName();
    return names;
}
