// Continuous AutoSequence over an AutoCart file of 50 groups of 4 files of 0.2 s, through the
// real player window with the day log and the playback status saves on, for ten minutes (or the
// seconds given as the argument). Prints the files played, the resident memory and the open file
// descriptors (files counted from the engine's began events), at the start (after a warm-up of one
// group) and at the end, and every minute.
//
//   soak [seconds]     (builds with JINGLOX_BENCH=ON)
#include "commondialog.h"
#include "deck.h"
#include "frmjinglox.h"
#include "mp3control.h"
#include "msgbox.h"
#include "settings.h"
#include "wavecontrol.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray ToneWav(double seconds, double freq) {
    const int rate = 44100;
    const int frames = int(std::lround(seconds * rate));
    QByteArray data(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        auto s = qint16(std::lround(8000 * std::sin(2 * M_PI * freq * i / rate)));
        qToLittleEndian<qint16>(s, data.data() + i * 4);
        qToLittleEndian<qint16>(s, data.data() + i * 4 + 2);
    }
    QByteArray h = "RIFF";
    auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + data.size());
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    h += "data";
    u32(data.size());
    return h + data;
}

long RssKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int OpenFds() {
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    QTemporaryDir tmp;
    const QString home = tmp.filePath("home");
    QDir().mkpath(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("JINGLOX_HOME", home.toLocal8Bit());
    QApplication app(argc, argv);

    // 50 groups of 4 files; every file its own, as in a real week of breaks.
    QByteArray acr = "[Jinglox AutoCart File]\r\n";
    for (int g = 1; g <= 50; ++g) {
        acr += "[Group " + QByteArray::number(g) + "]\r\n";
        for (int i = 0; i < 4; ++i) {
            QString path = tmp.filePath(QString("g%1_%2.wav").arg(g).arg(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(ToneWav(0.2, 300 + 10 * g + i)) < 0)
                return 1;
            acr += path.toUtf8() + "\r\n";
        }
        acr += "\r\n";
    }
    acr += "[End]\r\n";
    const QString acrPath = tmp.filePath("soak.acr");
    QFile acrFile(acrPath);
    if (!acrFile.open(QIODevice::WriteOnly) || acrFile.write(acr) < 0)
        return 1;
    acrFile.close();

    WriteINI(QDir(home).filePath("Jinglox.ini"), "Options", "Logging", "1");
    WriteINI(QDir(home).filePath("Jinglox.ini"), "AutoRecover", "AutoResume", "1");
    WriteINI(QDir(home).filePath("Jinglox.ini"), "AutoRecover", "Save Interval", "5");

    // A box would hold a headless run up: each is printed and answered.
    SetMsgBoxHandler([](const QString& text, int, const QString&) {
        std::printf("box: %s\n", qPrintable(text));
        return int(vbOK);
    });
    frmJinglox w;
    w.ExitProgram = [] {};
    w.Form_Load(false);
    w.show();
    SetCommonDialogHandler([&](const CommonDialog&, bool) { return acrPath; });
    w.mnuLoadAutoCart_Click();
    SetCommonDialogHandler({});
    w.findChild<Deck*>()->ContinuousAutoSeq = true;
    w.findChild<QCheckBox*>("chkAutoSeq")->setChecked(true);

    // Counted from the engine's own word that a file began on the device.
    long files = 0;
    QObject::connect(w.findChild<Deck*>()->Wave1, &WaveControl::Began, &w, [&] { ++files; });
    QObject::connect(w.findChild<Deck*>()->MP3Player1, &Mp3Control::Began, &w, [&] { ++files; });

    long rssStart = -1;
    int fdsStart = -1;
    QElapsedTimer clock;
    clock.start();
    QTimer minute;
    minute.setInterval(1000);
    int lastMinute = 0;
    QObject::connect(&minute, &QTimer::timeout, &w, [&] {
        const qint64 s = clock.elapsed() / 1000;
        if (rssStart < 0 && files > 4) { // warm-up: the first group has played
            rssStart = RssKb();
            fdsStart = OpenFds();
            std::printf("start (after %lld s): files %ld, rss %ld KB, fds %d\n", s, files, rssStart,
                        fdsStart);
        }
        if (s / 60 > lastMinute) {
            lastMinute = int(s / 60);
            std::printf("%3d min: files %ld, rss %ld KB, fds %d\n", lastMinute, files, RssKb(),
                        OpenFds());
        }
        std::fflush(stdout);
        if (s >= seconds) {
            w.cmdStop_Click();
            QCoreApplication::exit(0); // quit() would ask the window to close first
        }
    });
    minute.start();

    std::printf("before play: rss %ld KB, fds %d\n", RssKb(), OpenFds());
    // The run goes on by the engine's events; this loop only keeps them coming until the time
    // is up.
    w.cmdAutoCartPlay_Click();
    app.exec();
    minute.stop();
    const long rssEnd = RssKb();
    const int fdsEnd = OpenFds();
    std::printf("played for %lld s, group %d\n", clock.elapsed() / 1000,
                w.findChild<QComboBox*>("cboGroupNum")->currentText().toInt());
    std::printf("soak: files %ld, rss %ld -> %ld KB, fds %d -> %d\n", files, rssStart, rssEnd,
                fdsStart, fdsEnd);
    return 0;
}
