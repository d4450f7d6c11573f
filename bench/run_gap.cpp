// Full AutoCart runs of 20 short tone files through the real player window, with SDL's disk
// driver writing every sample sent to the device into a file. Prints the silences between the
// files as they went out: WAV files, the same tones as MP3 files, the WAV list while two threads
// keep both cores busy, and the WAV list with Preferences open for the whole run. Then files
// delivered late (one that appears and one replaced 2.5 s before its slot): whether what aired
// is what was delivered; and how long the window stops answering during a run whose every open
// and read of an audio file is held 300 ms, as a slow share holds them. Details (every
// gap, CPU time per second of audio next to ffplay) go to stderr.
//
//   run_gap            (builds with JINGLOX_BENCH=ON)
#include "audioengine.h"
#include "frmjinglox.h"
#include "slowopen.h"
#include "voice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 20;
constexpr double kSeconds = 0.5;
constexpr int kRate = 44100;

// A 16-bit stereo PCM WAV of a sine tone that starts and ends at full level.
QByteArray ToneWav(double seconds, double freq) {
    const int frames = int(std::lround(seconds * kRate));
    QByteArray data(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        // A phase offset keeps the first and last samples away from zero.
        auto s = qint16(std::lround(12000 * std::sin(2 * M_PI * freq * i / kRate + 0.7)));
        qToLittleEndian<qint16>(s, data.data() + i * 4);
        qToLittleEndian<qint16>(s, data.data() + i * 4 + 2);
    }
    QByteArray h;
    auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h += "RIFF";
    u32(36 + data.size());
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    h += "data";
    u32(data.size());
    return h + data;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

double CpuSeconds(const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec +
           r.ru_stime.tv_usec / 1e6;
}

double SelfCpu() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return CpuSeconds(r);
}

// Silences between the tones in the float stereo samples the device received, in ms: runs of
// samples below the threshold on both channels, between the first and the last sound. A gap of
// no samples at all leaves no run; it counts as 0.
std::vector<double> Gaps(const QByteArray& raw, int rate, int expected) {
    const auto* f = reinterpret_cast<const float*>(raw.constData());
    const qsizetype frames = raw.size() / 8;
    auto silent = [&](qsizetype i) {
        return std::fabs(f[2 * i]) < 1e-4f && std::fabs(f[2 * i + 1]) < 1e-4f;
    };
    qsizetype first = 0, last = frames - 1;
    while (first < frames && silent(first))
        ++first;
    while (last > first && silent(last))
        --last;
    std::vector<double> gaps;
    qsizetype run = 0;
    for (qsizetype i = first; i <= last; ++i) {
        if (silent(i)) {
            ++run;
        } else {
            if (run >= 3) // a sine never stays this close to zero for three samples
                gaps.push_back(run * 1000.0 / rate);
            run = 0;
        }
    }
    while (int(gaps.size()) < expected)
        gaps.push_back(0);
    return gaps;
}

struct Result {
    double median = 0, max = 0;
};

Result Summarize(std::vector<double> gaps) {
    std::sort(gaps.begin(), gaps.end());
    if (gaps.empty())
        return {};
    const size_t n = gaps.size();
    return {(gaps[(n - 1) / 2] + gaps[n / 2]) / 2, gaps.back()};
}

// Plays paths as the AutoCart list from the Play command and returns the samples the device
// received. during, when given, runs once the run has started (it may open a dialog that waits).
QByteArray Play(frmJinglox& w, const QStringList& paths, const QString& deviceFile,
                const std::function<void()>& during = {}) {
    w.findChild<QListWidget*>("lstAutoCart")->clear();
    w.findChild<QListWidget*>("lstAutoCartNoPath")->clear();
    for (const QString& p : paths) {
        w.findChild<QListWidget*>("lstAutoCart")->addItem(p);
        w.findChild<QListWidget*>("lstAutoCartNoPath")->addItem(QFileInfo(p).fileName());
    }
    const qint64 from = QFileInfo(deviceFile).size();
    w.cmdAutoCartPlay_Click();
    if (during)
        QTimer::singleShot(50, &w, during);
    // Sleeps until the next event, so that the figure of CPU time is the player's own.
    while (w.IsOnAir())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Let the last samples reach the file, then read what went out.
    QEventLoop settle;
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
    QFile device(deviceFile);
    device.open(QIODevice::ReadOnly);
    device.seek(from);
    return device.readAll();
}

// Plays paths as Play does and returns the gaps the device saw.
std::vector<double> Run(frmJinglox& w, const QStringList& paths, const QString& deviceFile,
                        const char* label, const std::function<void()>& during = {}) {
    const QByteArray raw = Play(w, paths, deviceFile, during);
    std::vector<double> gaps = Gaps(raw, AudioEngine::Instance().SampleRate(), kFiles - 1);
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    // What sounded, so that a run that played nothing is not read as one without gaps.
    const auto* f = reinterpret_cast<const float*>(raw.constData());
    qsizetype sounding = 0;
    for (qsizetype i = 0; i < raw.size() / 8; ++i)
        sounding += std::fabs(f[2 * i]) >= 1e-4f || std::fabs(f[2 * i + 1]) >= 1e-4f;
    std::fprintf(stderr, "%s: %.3f s of sound; %zu gaps (sorted, ms):", label,
                 double(sounding) / AudioEngine::Instance().SampleRate(), sorted.size());
    for (double g : sorted)
        std::fprintf(stderr, " %.2f", g);
    std::fprintf(stderr, "\n");
    return gaps;
}

// The power of freq in the left channel of frames [from, to) of float stereo samples (Goertzel).
double Power(const QByteArray& raw, int rate, qsizetype from, qsizetype to, double freq) {
    const auto* f = reinterpret_cast<const float*>(raw.constData());
    to = qMin(to, raw.size() / 8);
    const double k = 2 * std::cos(2 * M_PI * freq / rate);
    double s1 = 0, s2 = 0;
    for (qsizetype i = from; i < to; ++i) {
        const double s0 = f[2 * i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Frequencies of the late-file run: the files as they were before the delivery, and as
// delivered 2.5 s before their slot.
constexpr double kSongHz = 440, kOldWeatherHz = 550, kNewsHz = 880, kNewWeatherHz = 990;
constexpr double kSongSeconds = 4;

// [song 4 s, news, weather, song] with "news" missing at the start and written 2.5 s before its
// slot, and "weather" replaced by rename at that moment with another recording. Returns how many
// of the two aired as delivered, told by the tone in the middle of each one's slot.
int LateFilesAsDelivered(frmJinglox& w, const QTemporaryDir& tmp, const QString& deviceFile) {
    const QString song = tmp.filePath("late-song.wav"), news = tmp.filePath("late-news.wav");
    const QString weather = tmp.filePath("late-weather.wav");
    WriteFile(song, ToneWav(kSongSeconds, kSongHz));
    WriteFile(weather, ToneWav(kSeconds, kOldWeatherHz));
    QFile::remove(news);
    const QByteArray raw = Play(w, {song, news, weather, song}, deviceFile, [&] {
        QTimer::singleShot(int((kSongSeconds - 2.5) * 1000) - 50, [&] {
            WriteFile(news, ToneWav(kSeconds, kNewsHz));
            const QString fresh = tmp.filePath("late-weather.new");
            WriteFile(fresh, ToneWav(kSeconds, kNewWeatherHz));
            QFile::remove(weather);
            QFile::rename(fresh, weather);
        });
    });
    const int rate = AudioEngine::Instance().SampleRate();
    const auto* f = reinterpret_cast<const float*>(raw.constData());
    qsizetype first = 0;
    while (first < raw.size() / 8 && std::fabs(f[2 * first]) < 1e-4f)
        ++first;
    // The middle half of a slot that starts at seconds into the run.
    auto slot = [&](double seconds) {
        const qsizetype at = first + qsizetype((seconds + kSeconds / 4) * rate);
        return std::pair(at, at + qsizetype(kSeconds / 2 * rate));
    };
    const auto [newsFrom, newsTo] = slot(kSongSeconds);
    const auto [weatherFrom, weatherTo] = slot(kSongSeconds + kSeconds);
    const bool newsAired = Power(raw, rate, newsFrom, newsTo, kNewsHz) >
                           10 * Power(raw, rate, newsFrom, newsTo, kOldWeatherHz);
    const bool weatherAired = Power(raw, rate, weatherFrom, weatherTo, kNewWeatherHz) >
                              10 * Power(raw, rate, weatherFrom, weatherTo, kOldWeatherHz);
    std::fprintf(stderr, "late: news %s, weather %s\n", newsAired ? "aired" : "not aired",
                 weatherAired ? "this hour's" : "not this hour's");
    return int(newsAired) + int(weatherAired);
}

// The longest time the window's event loop did not answer during a run of the WAV list with
// every open and every background read of the audio files held 300 ms, in ms: a timer due every
// 5 ms, and how late its ticks came.
double WindowStallMs(frmJinglox& w, const QTemporaryDir& tmp, const QStringList& wavs,
                     const QString& deviceFile) {
    static constexpr int kHoldMs = 300, kTickMs = 5;
    SlowOpensUnder(qPrintable(tmp.path()), kHoldMs);
    SetBackgroundReadHook([dir = tmp.path()](const QString& path) {
        if (path.startsWith(dir))
            std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
    });
    QElapsedTimer since;
    double worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, since.nsecsElapsed() / 1e6 - kTickMs);
        since.restart();
    });
    since.start();
    tick.start(kTickMs);
    Run(w, wavs, deviceFile, "held reads");
    tick.stop();
    SetBackgroundReadHook({});
    SlowOpensUnder("", 0);
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const QString deviceFile = tmp.filePath("device.raw");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", deviceFile.toLocal8Bit());
    qputenv("JINGLOX_HOME", tmp.filePath("home").toLocal8Bit());
    QDir().mkpath(tmp.filePath("home"));
    QApplication app(argc, argv);

    QStringList wavs, mp3s;
    QByteArray all;
    for (int i = 0; i < kFiles; ++i) {
        QByteArray wav = ToneWav(kSeconds, 330 + 40 * i);
        QString path = tmp.filePath(QString("tone%1.wav").arg(i, 2, 10, QChar('0')));
        if (!WriteFile(path, wav))
            return 1;
        wavs << path;
        all += wav.mid(44);
        QString mp3 = tmp.filePath(QString("tone%1.mp3").arg(i, 2, 10, QChar('0')));
        if (QProcess::execute("lame", {"--quiet", "-b", "192", path, mp3}) != 0) {
            std::fprintf(stderr, "lame failed\n");
            return 1;
        }
        mp3s << mp3;
    }

    frmJinglox w;
    w.ExitProgram = [] {};
    w.Form_Load(false);
    w.show();
    if (AudioEngine::Instance().DriverName() != "disk") {
        std::fprintf(stderr, "the disk driver did not open (%s)\n",
                     qPrintable(AudioEngine::Instance().DriverName()));
        return 1;
    }

    const double audioSeconds = kFiles * kSeconds;
    const double cpuBefore = SelfCpu();
    const Result wav = Summarize(Run(w, wavs, deviceFile, "wav"));
    const double ours = (SelfCpu() - cpuBefore) / audioSeconds * 100;
    const Result mp3 = Summarize(Run(w, mp3s, deviceFile, "mp3"));

    std::atomic<bool> busy{true};
    std::vector<std::thread> burners;
    for (int i = 0; i < 2; ++i)
        burners.emplace_back([&busy] {
            volatile double x = 1;
            while (busy.load(std::memory_order_relaxed))
                x = x * 1.0000001 + 1e-9;
        });
    const Result loaded = Summarize(Run(w, wavs, deviceFile, "loaded"));
    busy = false;
    for (std::thread& t : burners)
        t.join();

    // Preferences stays open, modal, from just after the start to the end of the run.
    const Result dialog = Summarize(Run(w, wavs, deviceFile, "dialog", [&w] {
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [&w] {
            if (!w.IsOnAir())
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
        });
        close.start(20);
        QElapsedTimer open;
        open.start();
        w.mnuOptionsPreferences_Click();
        std::fprintf(stderr, "dialog: Preferences was open for %.1f s\n", open.elapsed() / 1000.0);
    }));

    const int late = LateFilesAsDelivered(w, tmp, deviceFile);
    const double stall = WindowStallMs(w, tmp, wavs, deviceFile);

    // ffplay on the same samples, as one file, through SDL's disk driver too.
    QString joined = tmp.filePath("joined.wav");
    QByteArray header = ToneWav(0, 0);
    qToLittleEndian<quint32>(quint32(36 + all.size()), header.data() + 4);
    qToLittleEndian<quint32>(quint32(all.size()), header.data() + 40);
    WriteFile(joined, header + all);
    double ffplay = -1;
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_DISKAUDIOFILE", qPrintable(tmp.filePath("ffplay.raw")), 1);
        // Only the result lines go to stdout.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execlp("ffplay", "ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", qPrintable(joined),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        rusage r{};
        if (wait4(pid, &status, 0, &r) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            ffplay = CpuSeconds(r) / audioSeconds * 100;
    }
    std::fprintf(stderr, "run cpu: ours %.1f %%, ffplay %.1f %%\n", ours, ffplay);

    std::printf("run gap: wav median %.1f ms, max %.1f ms; mp3 median %.1f ms, max %.1f ms; "
                "loaded max %.1f ms\n",
                wav.median, wav.max, mp3.median, mp3.max, loaded.max);
    std::printf("dialog gap: max %.1f ms\n", dialog.max);
    std::printf("late files: %d of 2 delivered 2.5 s before their slot aired as delivered\n", late);
    std::printf("ui stall: window blocked max %.0f ms during a run with every file read held "
                "300 ms\n",
                stall);
    return 0;
}
