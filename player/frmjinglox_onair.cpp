// What is on air: the state gathered from the run and the playback controls, handed to the
// on-air monitor, the now-playing files and the stream's title.
#include "frmjinglox.h"

#include "momentarymeter.h"
#include "silencealarm.h"

#include "autocart.h"
#include "clock.h"
#include "deck.h"
#include "frmmonitor.h"
#include "global.h"
#include "listrows.h"
#include "nowplaying.h"
#include "playlog.h"
#include "runsequencer.h"
#include "settings.h"
#include "tags.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>

namespace {

// A place that no screen shows any more (a second screen unplugged) is not restored.
bool OnSomeScreen(const QRect& r) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().intersects(r))
            return true;
    return false;
}

} // namespace

frmMonitor* frmJinglox::EnsureMonitor() {
    if (Monitor)
        return Monitor;
    auto* m = new frmMonitor(this);
    m->setObjectName("Monitor");
    m->WarningSeconds = int(Val(ReadINI(IniFile, "Monitor", "Warning Seconds", "10")));
    m->Source = [this] { return OnAirNow(); };
    connect(m, &frmMonitor::PlacementChanged, this, [this] {
        mnuViewMonitor->setChecked(Monitor->isVisible());
        RequestAutoSave();
    });
    Monitor = m;
    return m;
}

void frmJinglox::OnAirFileStarted(const QString& path, int lengthMs) {
    QLabel* titles[4] = {lblAutoCart, lblCart1, lblCart2, lblCart3};
    const QString playing = deck->PlayingList;
    const int l = QStringList{"autocart", "cart1", "cart2", "cart3"}.indexOf(playing);
    OnAir a;
    a.state = OnAir::State::Playing;
    a.list = playing;
    a.group = l == 0 && AutoCartLoaded ? CurrentGroup : 0;
    a.path = path;
    a.started = Now();
    a.lengthMs = lengthMs;
    if (l >= 0) {
        a.listTitle = ListTitle(titles[l]);
    }
    OnAirFile = a;
    TakeOnAirNames(deck->State());
    StreamTitlePending = true;
    OnAirChanged();
}

void frmJinglox::TakeOnAirNames(const DeckState& s) {
    // The deck reads the tags off this thread; they follow the start when they are read.
    if (OnAirFile.path.isEmpty() || s.path != OnAirFile.path)
        return;
    OnAirFile.title = s.title;
    OnAirFile.artist = s.artist;
    // The entry the run will start next, also across a group change under AutoSequence.
    OnAirFile.nextPath = s.nextPath;
    OnAirFile.nextTitle = s.nextTitle;
}

const NowPlayingSettings& frmJinglox::NowPlayingSettingsNow() {
    // Read again only when the settings file has changed: a look at its size and time costs far
    // less than a read of the whole file at every change of what is on air.
    const QFileInfo ini(IniFile);
    const QDateTime modified = ini.lastModified();
    const qint64 size = ini.exists() ? ini.size() : -1;
    if (!nowPlayingRead_ || modified != nowPlayingIniTime_ || size != nowPlayingIniSize_) {
        nowPlaying_ = ReadNowPlayingSettings(IniFile);
        nowPlayingIniTime_ = modified;
        nowPlayingIniSize_ = size;
        nowPlayingRead_ = true;
    }
    return nowPlaying_;
}

OnAir frmJinglox::OnAirNow() const {
    const DeckState& s = deck->State();
    OnAir a = OnAirFile;
    qint64 length = 0, position = 0;
    // Between a start and its first sound nothing is on air yet: a run that has been asked to
    // start but has not begun says "stopped", never "playing" without a file.
    if (!s.playingList.isEmpty() && s.entry >= 0 && !OnAirFile.path.isEmpty()) {
        a.state = s.paused ? OnAir::State::Paused : OnAir::State::Playing;
        // During the second of a WAV seek the file is stopped and goes on from the new position.
        length = deck->Seeking ? a.lengthMs : s.lengthMs;
        position = s.positionMs;
    } else {
        a = OnAir();
    }
    // A file with cue points counts down to its last sound.
    if (PlayingEndMs() >= 0)
        length = std::min<qint64>(length, PlayingEndMs());
    a.fileRemainingMs = length - position;
    a.totalRemainingMs = s.totalRemainingMs - position;
    if (!s.overList.isEmpty() && a.state != OnAir::State::Stopped)
        a.overCart = (ListTitleText(overTitle_) + " " + s.overLeft).trimmed();
    a.silentOutput = OutputIsSilent();
    a.deadAir = DeadAir && DeadAir->IsRaised();
    a.peakDbfs = ProgrammePeakDbfs;
    a.momentaryLufs = ProgrammeLoudness ? ProgrammeLoudness->LoudnessLufs() : -INFINITY;
    return a;
}

void frmJinglox::OnAirChanged() {
    const OnAir now = OnAirNow();
    deck->AsRun().SetPaused(now.state == OnAir::State::Paused);
    // A file that has begun is told with its tags and the next file's title, which the deck
    // reads off this thread and hands over a moment later.
    const DeckState& s = deck->State();
    if (now.state == OnAir::State::Playing && !(s.namesRead && s.nextTitleRead))
        return;
    if (Monitor)
        Monitor->ShowOnAir(now);

    const NowPlayingSettings settings = NowPlayingSettingsNow();
    if (!settings.file.isEmpty()) {
        // The same document again (a second stop, say) is not written again.
        const QByteArray json = NowPlayingJson(now);
        if (json != NowPlayingWritten) {
            NowPlayingWritten = json;
            NowPlaying->Post(settings.file, now);
        }
    }
    if (StreamTitlePending && now.state == OnAir::State::Playing) {
        StreamTitlePending = false;
        Stream->Send(settings, OnAirLine(now), LogDir);
    }
    emit onAirChanged();
}

void frmJinglox::NowPlayingFailed(const QString& error) {
    // Written again at the next change; a file that cannot be written is logged once, not at
    // every file.
    NowPlayingWritten.clear();
    if (error != NowPlayingError)
        WriteErrorLogMessage(LogDir, "Error writing the now playing file " + error);
    NowPlayingError = error;
}

void frmJinglox::mnuViewMonitor_Click() {
    frmMonitor* m = EnsureMonitor();
    if (m->isVisible()) {
        m->close();
    } else {
        m->show();
        m->raise();
    }
}

bool frmJinglox::PlaceMonitor(const std::function<QString(const QString& key)>& value) {
    const QString open = value("Open");
    if (open.isEmpty())
        return false;
    frmMonitor* m = EnsureMonitor();
    const QRect r(int(Val(value("Left"))), int(Val(value("Top"))), int(Val(value("Width"))),
                  int(Val(value("Height"))));
    if (r.width() > 0 && r.height() > 0) {
        if (OnSomeScreen(r))
            m->setGeometry(r);
        else
            m->resize(r.size());
    }
    if (open != "True") {
        m->hide();
        return true;
    }
    if (value("FullScreen") == "True")
        m->showFullScreen();
    else
        m->showNormal();
    return true;
}

QByteArray frmJinglox::MonitorLayoutSection() const {
    if (!Monitor)
        return {};
    QRect r = Monitor->geometry();
    if (Monitor->isFullScreen() && Monitor->normalGeometry().isValid())
        r = Monitor->normalGeometry();
    auto key = [](const char* name, const QString& value) {
        return QByteArray(name) + "=" + value.toUtf8() + "\r\n";
    };
    auto flag = [](bool on) { return QString(on ? "True" : "False"); };
    return "[Monitor]\r\n" + key("Open", flag(Monitor->isVisible())) +
           key("Left", QString::number(r.x())) + key("Top", QString::number(r.y())) +
           key("Width", QString::number(r.width())) + key("Height", QString::number(r.height())) +
           key("FullScreen", flag(Monitor->isFullScreen()));
}
