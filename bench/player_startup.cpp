// Start-up time of the player and the time LoadLayout takes for a big layout.
//
// startup: from the moment a new process is started until its main window is shown, measured by
// starting this program again as a child that builds the window as the player's main does (the
// one-second splash left out) and reports the moment the window is exposed. First start in a
// fresh program directory.
// layout: LoadLayout of a layout of 4 x 500 entries naming real WAV files, in a started window.
//
// now playing: one update of what is on air as the run makes it at a file start (titles of the
// file and the next entry, the JSON and text files replaced on the disk, the stream title handed
// to the network without waiting), while a WAV file plays, the files in the program directory.
//
// Each figure is the median of several runs. Last lines: "startup: X ms, layout: Y ms" and
// "now playing: Z ms per update".
#include "deck.h"
#include "frmjinglox.h"
#include "global.h"
#include "msgbox_window.h"
#include "nowplaying.h"
#include "settings.h"
#include "wavecontrol.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

qint64 MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// CPU time of this process, so that a busy machine can be told from a slow program.
double CpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The child: the player's start-up without the splash, then the moment the window is exposed.
int RunChild(int argc, char** argv) {
    const qint64 t0 = MonotonicNs();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Jinglox");
    InstallMsgBoxWindow();
    const qint64 t1 = MonotonicNs();
    frmJinglox window;
    const qint64 t2 = MonotonicNs();
    window.Form_Load(false);
    const qint64 t3 = MonotonicNs();
    window.show();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 t4 = MonotonicNs();
    // When the window was shown, the CPU time so far, then the phases: application object,
    // window with its controls and audio output, start-up sequence, showing.
    std::printf("%lld %.1f %.1f %.1f %.1f %.1f\n", static_cast<long long>(t4), CpuMs(),
                (t1 - t0) / 1e6, (t2 - t1) / 1e6, (t3 - t2) / 1e6, (t4 - t3) / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}

double StartupMs(const QString& self, double* cpuMs, QString* phases) {
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("JINGLOX_HOME", home.path());
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    const qint64 start = MonotonicNs();
    child.start(self, {"--child"});
    if (!child.waitForFinished(30000)) {
        child.kill();
        return -1;
    }
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
    if (cpuMs != nullptr)
        *cpuMs = out.value(1).toDouble();
    if (phases != nullptr)
        *phases = out.mid(2).join(u'/');
    return (out.value(0).toLongLong() - start) / 1e6;
}

// A WAV file of a tenth of a second (or longer): a 44-byte header and silence.
QByteArray SmallWav(quint32 bytes = 1600) {
    const quint32 rate = 8000;
    QByteArray b;
    auto u32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&b](quint16 v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    b += "RIFF";
    u32(36 + bytes);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(bytes);
    b.append(QByteArray(bytes, '\0'));
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return RunChild(argc, argv);

    const QString self = QString::fromLocal8Bit(argv[0]);
    std::vector<double> startups;
    for (int i = 0; i < 7; ++i) {
        double cpu = 0;
        QString phases;
        const double ms = StartupMs(self, &cpu, &phases);
        std::printf("start-up run %d: %.1f ms (CPU %.1f ms; application/window/start-up/show "
                    "%s ms)\n",
                    i + 1, ms, cpu, qPrintable(phases));
        startups.push_back(ms);
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home, audio;
    qputenv("JINGLOX_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);

    const QByteArray wav = SmallWav();
    QByteArray layout = "[Header]\r\nType=Jinglox Layout File\r\n";
    const char* sections[4] = {"AutoCart", "Cart1", "Cart2", "Cart3"};
    for (int l = 0; l < 4; ++l) {
        layout += QByteArray("[") + sections[l] + "]\r\n";
        for (int i = 0; i < 500; ++i) {
            const QString path = audio.path() + QString("/%1-spot %2.wav").arg(sections[l]).arg(i);
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(wav);
            layout += "File" + QByteArray::number(i) + "=" + path.toUtf8() + "\r\n";
        }
    }
    layout += "[Options]\r\nAutoSequence=False\r\n";
    const QString layoutPath = home.path() + "/big.lyt";
    QFile lf(layoutPath);
    if (lf.open(QIODevice::WriteOnly))
        lf.write(layout);
    lf.close();

    frmJinglox window;
    window.ExitProgram = [] {};
    window.Form_Load(false);
    std::vector<double> loads;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        const double cpu0 = CpuMs();
        t.start();
        window.LoadLayout(layoutPath);
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf("layout run %d: %.1f ms, CPU %.1f ms (%d + %d + %d + %d entries, total %s)\n",
                    i + 1, ms, CpuMs() - cpu0,
                    window.findChild<QListWidget*>("lstAutoCart")->count(),
                    window.findChild<QListWidget*>("lstCart1")->count(),
                    window.findChild<QListWidget*>("lstCart2")->count(),
                    window.findChild<QListWidget*>("lstCart3")->count(),
                    qPrintable(window.findChild<QLabel*>("lblCart3Total")->text()));
        loads.push_back(ms);
    }
    std::printf("startup: %.0f ms, layout: %.0f ms\n", Median(startups), Median(loads));

    // Two entries of a cart, the first playing; the updates alternate between them, so that each
    // writes a document that differs from the last.
    WriteINI(window.SettingsFile(), "Now Playing", "File", home.path() + "/nowplaying.json");
    const QString bed = audio.path() + "/Traffic Bed.wav";
    QFile bf(bed);
    if (bf.open(QIODevice::WriteOnly))
        bf.write(SmallWav(8000 * 2 * 120));
    bf.close();
    // The next entry, an MP3 file whose title comes from its ID3 tag (only its tag is read).
    const QString other = audio.path() + "/station id.mp3";
    QFile of(other);
    if (of.open(QIODevice::WriteOnly)) {
        const QByteArray title = QByteArray("\0Station ID", 11);
        QByteArray frame = "TIT2" + QByteArray(3, '\0') + char(title.size()) + QByteArray(2, '\0');
        frame += title;
        of.write("ID3" + QByteArray("\3\0\0\0\0\0\0", 7) + frame);
        of.write(QByteArray(417 * 40, '\0'));
        of.seek(9); // the last byte of the tag size: the one frame
        of.write(QByteArray(1, char(frame.size())));
    }
    of.close();
    window.findChild<QListWidget*>("lstCart1")->clear();
    window.findChild<QListWidget*>("lstCart1")->addItems({bed, other, bed});
    window.findChild<Deck*>()->PlayingList = "cart1";
    window.findChild<Deck*>()->Wave1->setWaveFileName(bed);
    window.findChild<Deck*>()->Wave1->setWaveCommand(1);
    // Each update is a file start as the deck publishes it.
    Deck* deck = window.findChild<Deck*>();
    DeckState started;
    started.playingList = "cart1";
    started.onAir = true;
    started.lengthMs = 120000;
    const auto start = [&](int i) {
        started.path = i % 2 ? other : bed;
        started.entry = started.selectedRow = i % 2;
        ++started.filesStarted;
        emit deck->StateChanged(started);
    };
    std::vector<double> updates;
    for (int run = 0; run < 7; ++run) {
        const int n = 200;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            start(i);
        const double ms = t.nsecsElapsed() / 1e6 / n;
        std::printf("now playing run %d: %.3f ms per update\n", run + 1, ms);
        updates.push_back(ms);
    }
    // The files themselves are written on the writer's thread; how long one write takes there.
    std::vector<double> writes;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        start(i);
        window.findChild<NowPlayingWriter*>("NowPlaying")->Flush(10000);
        writes.push_back(t.nsecsElapsed() / 1e6);
    }
    window.findChild<Deck*>()->Wave1->setWaveCommand(4);
    std::printf("now playing files on disk (off the run's path): %.3f ms per write\n",
                Median(writes));
    std::printf("now playing: %.3f ms per update (last title read from its tag: \"%s\")\n",
                Median(updates), qPrintable(window.OnAirNow().title));
    std::fflush(stdout);
    std::_Exit(0);
}
