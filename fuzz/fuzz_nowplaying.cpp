// The now-playing files with hostile titles and paths (any UTF-16, lone surrogates, controls,
// separators, huge texts): the JSON document must be valid UTF-8 that parses back to the cleaned
// title, the text file one line of at most the cap, and both must be written and replaced again
// without a crash.
#include "fuzzfile.h"
#include "nowplaying.h"
#include "onair.h"
#include "textcodec.h"

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
bool CleanLine(const QString& line) {
    for (const QChar c : line) {
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line ||
            kind == QChar::Separator_Paragraph)
            return false;
    }
    return line.size() <= 2 * MaxOutTitleChars && line.toUcs4().size() <= MaxOutTitleChars;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses the state and where the title ends; the rest is the title as raw
    // UTF-16 and the path as file bytes.
    const auto state = OnAir::State(data[0] % 3);
    const size_t titleBytes = ((size - 1) / 2) & ~size_t(1);
    OnAir a;
    a.state = state;
    std::u16string units(titleBytes / 2, u'\0');
    std::memcpy(units.data(), data + 1, titleBytes); // QChar needs its alignment
    a.title = QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
    a.nextTitle = a.title;
    a.path = DecodeText(QByteArray(reinterpret_cast<const char*>(data + 1 + titleBytes),
                                   qsizetype(size - 1 - titleBytes)));
    a.nextPath = a.path;

    const QString title = OutTitle(a.title);
    FuzzCheck(OutTitle(title) == title);
    FuzzCheck(CleanLine(title));

    const QByteArray json = NowPlayingJson(a);
    FuzzCheck(IsValidUtf8(json));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    FuzzCheck(error.error == QJsonParseError::NoError);
    if (state != OnAir::State::Stopped)
        FuzzCheck(o.value("title").toString() == title);

    const QByteArray text = NowPlayingText(a);
    FuzzCheck(IsValidUtf8(text) && text.endsWith("\r\n"));
    const QString line = QString::fromUtf8(text.chopped(2));
    FuzzCheck(CleanLine(line));

    // Written twice: the second write must take the first one's files for its own.
    static const QString dir = [] {
        const QString d = QDir::tempPath() + "/jinglox-fuzz-np-" + QString::number(getpid());
        QDir().mkpath(d);
        std::atexit([] {
            QDir(QDir::tempPath() + "/jinglox-fuzz-np-" + QString::number(getpid()))
                .removeRecursively();
        });
        return d;
    }();
    const QString path = dir + "/np.json";
    QString why;
    FuzzCheck(WriteNowPlaying(path, a, &why));
    FuzzCheck(WriteNowPlaying(path, a, &why));
    return 0;
}
