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
    const int minutes = qAbs(offset) / 60;
    return t.toString("yyyy-MM-ddTHH:mm:ss.zzz") + (offset < 0 ? "-" : "+") +
           QString("%1:%2")
               .arg(minutes / 60, 2, 10, QChar('0'))
               .arg(minutes % 60, 2, 10, QChar('0'));
}
} // namespace

QByteArray NowPlayingJson(const OnAir& a) {
    const bool on = a.state != OnAir::State::Stopped;
    auto text = [on](const QString& s) { return on ? QJsonValue(s) : QJsonValue(); };
    QJsonObject o;
    o["state"] = a.state == OnAir::State::Playing  ? "playing"
                 : a.state == OnAir::State::Paused ? "paused"
                                                   : "stopped";
    o["list"] = text(a.list);
    o["group"] = on && a.group > 0 ? QJsonValue(a.group) : QJsonValue();
    o["path"] = text(a.path);
    o["title"] = text(a.title);
    o["artist"] = a.artist.isEmpty() ? QJsonValue() : text(a.artist);
    o["started"] = on && a.started.isValid() ? QJsonValue(IsoWithOffset(a.started)) : QJsonValue();
    o["length_ms"] = on ? QJsonValue(a.lengthMs) : QJsonValue();
    o["next"] = on && !a.nextPath.isEmpty()
                    ? QJsonValue(QJsonObject{{"path", a.nextPath}, {"title", a.nextTitle}})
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
    QString line = OnAirLine(a);
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line.toUtf8() + "\r\n";
}

bool OutputIsSilent() {
    // The outputs that go on air; a silent preview is no news for the studio.
    const AudioEngine& engine = AudioEngine::Instance();
    return engine.OutputSilent(AudioOutput::Programme) || engine.OutputSilent(AudioOutput::Carts);
}
