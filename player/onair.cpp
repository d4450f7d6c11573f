/*
 * Turns an OnAir record into what leaves the player: a JSON document, a text line and the line
 * shown to listeners. Titles and artists pass through OutTitle, which builds on ValidUnicode,
 * while paths and list names get ValidUnicode alone. OnAirLine returns the raw text, and
 * NowPlayingText cleans it as a whole, so the length limit there covers artist and title together.
 * The functions keep no state; OutputIsSilent asks the audio engine instead of the record.
 */
#include "onair.h"

#include "audioengine.h"
#include "global.h"
#include "tags.h"

#include <QJsonDocument>
#include <QJsonObject>

QString TrackTitle(const QString& path) {
    return TrackNames(path).title;
}

namespace {
// Local time with its offset spelt out ("+01:00", also "+00:00" rather than "Z"), so that a reader
// sees the station's clock and where it stands.
QString IsoWithOffset(const QDateTime& t) {
    const int offset = t.offsetFromUtc();
    // The sign is written separately, so the division works on the absolute value: -12600 seconds
    // gives 210 minutes and "-03:30".
    const int minutes = qAbs(offset) / 60;
    return t.toString("yyyy-MM-ddTHH:mm:ss.zzz") + (offset < 0 ? "-" : "+") +
           QString("%1:%2")
               .arg(minutes / 60, 2, 10, QChar('0'))
               .arg(minutes % 60, 2, 10, QChar('0'));
}
} // namespace

QString ValidUnicode(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // A proper pair is stepped over as a whole; otherwise its low half would be taken for a
        // lone surrogate on the next pass.
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString OutTitle(const QString& title) {
    // Must come before the cut below, which relies on a high surrogate being followed by its low
    // half.
    QString out = ValidUnicode(title);
    for (QChar& c : out) {
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line ||
            kind == QChar::Separator_Paragraph)
            c = u' ';
    }
    // Counts characters but advances in UTF-16 units: 1024 characters outside the basic plane end
    // at unit 2048, where a plain cut at 1024 units would keep half of them. Trimming comes last,
    // so a blank left at the cut goes too.
    qsizetype end = 0;
    for (int chars = 0; end < out.size() && chars < MaxOutTitleChars; ++chars)
        end += out[end].isHighSurrogate() ? 2 : 1;
    out.truncate(end);
    return out.trimmed();
}

QByteArray NowPlayingJson(const OnAir& a) {
    const bool on = a.state != OnAir::State::Stopped;
    // A default QJsonValue is null, so a stopped player gives null even when the record still
    // holds old texts.
    auto text = [on](const QString& s) { return on ? QJsonValue(ValidUnicode(s)) : QJsonValue(); };
    auto title = [on](const QString& s) { return on ? QJsonValue(OutTitle(s)) : QJsonValue(); };
    QJsonObject o;
    o["state"] = a.state == OnAir::State::Playing  ? "playing"
                 : a.state == OnAir::State::Paused ? "paused"
                                                   : "stopped";
    o["list"] = text(a.list);
    o["group"] = on && a.group > 0 ? QJsonValue(a.group) : QJsonValue();
    o["path"] = text(a.path);
    o["title"] = title(a.title);
    // Null both when no artist is known and, through title, when stopped.
    o["artist"] = a.artist.isEmpty() ? QJsonValue() : title(a.artist);
    o["started"] = on && a.started.isValid() ? QJsonValue(IsoWithOffset(a.started)) : QJsonValue();
    o["length_ms"] = on ? QJsonValue(a.lengthMs) : QJsonValue();
    o["next"] = on && !a.nextPath.isEmpty()
                    ? QJsonValue(QJsonObject{{"path", ValidUnicode(a.nextPath)},
                                             {"title", OutTitle(a.nextTitle)}})
                    : QJsonValue();
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QString OnAirLine(const OnAir& a) {
    if (a.state == OnAir::State::Stopped)
        return {};
    return a.artist.isEmpty() ? a.title : a.artist + " - " + a.title;
}

QByteArray NowPlayingText(const OnAir& a) {
    // One line: a title holding a line break would read as two.
    return OutTitle(OnAirLine(a)).toUtf8() + "\r\n";
}

bool OutputIsSilent() {
    // The outputs that go on air; a silent preview is no news for the studio.
    const AudioEngine& engine = AudioEngine::Instance();
    // One silent output is enough, even if the other reaches a real device.
    return engine.OutputSilent(AudioOutput::Programme) || engine.OutputSilent(AudioOutput::Carts);
}
