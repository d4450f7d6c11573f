// Playback benchmark. It runs with SDL's disk driver, so that what the device receives is written
// to a file, and measures:
//  - gap: 20 short tone files (WAV and MP3 in turn) played back to back through the controls as a
//    run plays them (the next file starts when the previous one is reported over, seen from an
//    event-processing wait loop); the silences between the tones are found in the written samples;
//  - cpu: process CPU time per second of audio of a program that plays one 10-second MP3 through
//    the MP3 control, next to ffplay playing the same file, both whole processes on the disk
//    driver, measured one after the other (best of two runs each);
//  - isolation: a 6-second file plays while the background read of a second file is held up
//    2.5 s (a test hook in the file source, as a network share or a disk spinning up would);
//    the silences inside the first file's sound (dropout) and the time the window spends
//    stopping the stalled file (stop) are measured.
// Usage: playback            (prints details, then the two result lines)
//        playback --play F   (the child that plays one MP3 file and exits)
#include "audioengine.h"
#include "events.h"
#include "mp3control.h"
#include "voice.h"
#include "wavecontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <sndfile.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {
constexpr int FileCount = 20;
constexpr double ToneSeconds = 0.3;
constexpr double ProgramSeconds = 10.0;
constexpr int Rate = 44100;

bool WriteWav(const QString& path, const std::vector<float>& stereo) {
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    sf_writef_float(f, stereo.data(), sf_count_t(stereo.size() / 2));
    sf_close(f);
    return true;
}

// A tone at full level from its first sample to its last, so that any silence is the player's.
std::vector<float> Tone(double seconds, double freq) {
    const size_t frames = size_t(std::lround(seconds * Rate));
    std::vector<float> s(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = float(0.5 * std::cos(2 * M_PI * freq * double(i) / Rate));
    return s;
}

// Something closer to programme material: a moving chord with a little noise.
std::vector<float> Programme(double seconds) {
    const size_t frames = size_t(std::lround(seconds * Rate));
    std::vector<float> s(frames * 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / Rate;
        double v = 0;
        for (int n = 0; n < 5; ++n)
            v += 0.12 * std::sin(2 * M_PI * notes[n] * t * (1 + 0.01 * std::sin(t * (n + 1)))) *
                 (0.6 + 0.4 * std::sin(2 * M_PI * 0.3 * (n + 1) * t));
        s[2 * i] = float(v) + noise(rng);
        s[2 * i + 1] = float(v * 0.9) + noise(rng);
    }
    return s;
}

QString Lame(const QString& wav, const QString& mp3) {
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "128", wav, mp3});
    return lame.waitForFinished(60000) && lame.exitCode() == 0 ? mp3 : QString();
}

// Milliseconds of every silence inside the audio (between its first and last sound).
std::vector<double> Silences(const float* s, size_t frames, int rate, int* soundFrames) {
    std::vector<double> gaps;
    auto silent = [&](size_t i) {
        return std::fabs(s[2 * i]) < 1e-4f && std::fabs(s[2 * i + 1]) < 1e-4f;
    };
    size_t first = 0, last = frames;
    while (first < frames && silent(first))
        ++first;
    while (last > first && silent(last - 1))
        --last;
    *soundFrames = int(last - first);
    // A run of a few silent samples is a tone passing through zero, not a gap.
    constexpr size_t MinRun = 3;
    for (size_t i = first; i < last;) {
        if (!silent(i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < last && silent(j))
            ++j;
        if (j - i >= MinRun)
            gaps.push_back(double(j - i) * 1000.0 / rate);
        i = j;
    }
    return gaps;
}

std::vector<double> Silences(const QString& rawPath, int rate, int* soundFrames) {
    QFile f(rawPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return Silences(reinterpret_cast<const float*>(bytes.constData()),
                    size_t(bytes.size()) / (2 * sizeof(float)), rate, soundFrames);
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Plays the files one after another as a run does, each started once the previous is over.
void PlayBackToBack(const QStringList& files) {
    WaveControl wave;
    Mp3Control mp3;
    // The main window's answer to the end of a WAV file.
    QObject::connect(&wave, &WaveControl::WaveDone, [&] { wave.setWaveCommand(4); });
    for (const QString& file : files) {
        if (file.endsWith(".mp3")) {
            mp3.Mp3Open(file);
            mp3.Mp3Play();
        } else {
            wave.setWaveFileName(file);
            wave.setWaveCommand(1);
        }
        do
            ProcessEventsAndWait(5);
        while (wave.WaveState() != 4 || mp3.Mp3Playing());
        wave.setWaveFileName("");
        mp3.Mp3Close();
    }
}

double ChildrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of one child process run to its end; negative when it failed.
double ChildCpu(const QString& program, const QStringList& args, const QString& rawOut) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", rawOut);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double before = ChildrenCpuSeconds();
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return ChildrenCpuSeconds() - before;
}

// What the device is handed during the isolation measurement.
std::mutex captureLock;
std::vector<float> captured;
void Capture(AudioOutput, const float* samples, size_t count) {
    std::lock_guard<std::mutex> lock(captureLock);
    captured.insert(captured.end(), samples, samples + count);
}

// A read that waits until the latch opens; the latch opens stallMs after the first read waits.
struct StallLatch {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, open = false;
    void Wait() {
        std::unique_lock<std::mutex> g(m);
        entered = true;
        cv.notify_all();
        cv.wait(g, [this] { return open; });
    }
};

struct Isolation {
    double dropoutMs = -1, stopMs = -1, closeMs = -1, soundSeconds = 0;
};

Isolation MeasureIsolation(const QString& dir, int stallMs) {
    constexpr double Seconds = 6.0;
    const QString local = QDir(dir).filePath("local.wav");
    const QString remote = QDir(dir).filePath("remote.wav");
    WriteWav(local, Programme(Seconds));
    WriteWav(remote, Tone(Seconds, 330.0));
    auto latch = std::make_shared<StallLatch>();
    SetBackgroundReadHook([latch, remote](const QString& path) {
        if (path == remote)
            latch->Wait();
    });
    std::thread opener([latch, stallMs] {
        std::unique_lock<std::mutex> g(latch->m);
        latch->cv.wait(g, [&] { return latch->entered; });
        latch->cv.wait_for(g, std::chrono::milliseconds(stallMs), [&] { return latch->open; });
        latch->open = true;
        latch->cv.notify_all();
    });

    Isolation result;
    WaveControl playing, stalled;
    playing.setWaveFileName(local);
    stalled.setWaveFileName(remote);
    AudioEngine::Instance().SetCaptureForTest(Capture);
    QElapsedTimer clock;
    clock.start();
    playing.setWaveCommand(1);
    stalled.setWaveCommand(1);
    // The operator stops the stalled file half a second into its stall.
    while (clock.elapsed() < 500)
        ProcessEventsAndWait(5);
    QElapsedTimer stop;
    stop.start();
    stalled.setWaveCommand(4);
    result.stopMs = double(stop.nsecsElapsed()) / 1e6;
    stop.restart();
    stalled.setWaveFileName(QString());
    result.closeMs = double(stop.nsecsElapsed()) / 1e6;
    while (playing.WaveState() != 4)
        ProcessEventsAndWait(5);
    for (int i = 0; i < 20; ++i)
        ProcessEventsAndWait(5);
    AudioEngine::Instance().SetCaptureForTest(nullptr);
    {
        std::lock_guard<std::mutex> g(latch->m);
        latch->open = true;
        latch->cv.notify_all();
    }
    opener.join();
    SetBackgroundReadHook({});

    std::lock_guard<std::mutex> lock(captureLock);
    int soundFrames = 0;
    const std::vector<double> gaps = Silences(captured.data(), captured.size() / 2,
                                              AudioEngine::Instance().SampleRate(), &soundFrames);
    result.soundSeconds = double(soundFrames) / AudioEngine::Instance().SampleRate();
    result.dropoutMs = 0;
    for (double g : gaps)
        result.dropoutMs += g;
    return result;
}

int PlayOne(const QString& path) {
    Mp3Control mp3;
    if (mp3.Mp3Open(path))
        return 2;
    mp3.Mp3Play();
    while (mp3.Mp3Playing())
        ProcessEventsAndWait(5);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--play") {
        QCoreApplication app(argc, argv);
        return PlayOne(QString::fromLocal8Bit(argv[2]));
    }
    QTemporaryDir tmp;
    const QString raw = tmp.filePath("gap.raw");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(raw));
    QCoreApplication app(argc, argv);
    const bool haveLame = !QStandardPaths::findExecutable("lame").isEmpty();

    // --- gap ---
    QStringList files;
    for (int i = 0; i < FileCount; ++i) {
        const QString wav = tmp.filePath(QString("tone%1.wav").arg(i));
        // Lengths vary, so that the files end at different points of a device buffer.
        WriteWav(wav, Tone(ToneSeconds + 0.0037 * i, 500.0 + 50.0 * i));
        files << (haveLame && i % 2 ? Lame(wav, tmp.filePath(QString("tone%1.mp3").arg(i))) : wav);
    }
    AudioEngine& engine = AudioEngine::Instance();
    std::printf("driver %s at %d Hz%s\n", qPrintable(engine.DriverName()), engine.SampleRate(),
                haveLame ? ", WAV and MP3 in turn" : ", WAV only (lame not installed)");
    PlayBackToBack(files);
    // Let the driver write out the tail.
    for (int i = 0; i < 60; ++i)
        ProcessEventsAndWait(5);
    int soundFrames = 0;
    std::vector<double> gaps = Silences(raw, engine.SampleRate(), &soundFrames);
    const size_t joins = FileCount - 1;
    std::printf("%zu silences found at %zu joins; %.2f s of sound for %.2f s of files\n",
                gaps.size(), joins, soundFrames / double(engine.SampleRate()),
                FileCount * ToneSeconds + 0.0037 * FileCount * (FileCount - 1) / 2);
    for (double g : gaps)
        std::printf("  %.2f ms\n", g);
    // A join without any silence is a gap of 0 ms.
    while (gaps.size() < joins)
        gaps.push_back(0);
    const double median = Median(gaps);
    const double largest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());

    // --- cpu ---
    double ours = -1, theirs = -1;
    const QString ffplay = QStandardPaths::findExecutable("ffplay");
    const QString progWav = tmp.filePath("programme.wav");
    WriteWav(progWav, Programme(ProgramSeconds));
    const QString progMp3 = haveLame ? Lame(progWav, tmp.filePath("programme.mp3")) : QString();
    if (progMp3.isEmpty() || ffplay.isEmpty()) {
        std::printf("cpu: needs lame and ffplay\n");
    } else {
        for (int round = 0; round < 2; ++round) {
            const double a = ChildCpu(QCoreApplication::applicationFilePath(), {"--play", progMp3},
                                      tmp.filePath("ours.raw"));
            const double b =
                ChildCpu(ffplay, {"-nodisp", "-autoexit", "-loglevel", "error", progMp3},
                         tmp.filePath("ffplay.raw"));
            std::printf("round %d: ours %.3f s CPU, ffplay %.3f s CPU for %.0f s of audio\n",
                        round + 1, a, b, ProgramSeconds);
            if (a >= 0)
                ours = ours < 0 ? a : std::min(ours, a);
            if (b >= 0)
                theirs = theirs < 0 ? b : std::min(theirs, b);
        }
        if (ours > 0 && theirs > 0)
            std::printf("cpu ratio ours/ffplay: %.2f\n", ours / theirs);
    }
    const double oursPct = ours < 0 ? -1 : ours / ProgramSeconds * 100;
    const double theirsPct = theirs < 0 ? -1 : theirs / ProgramSeconds * 100;

    // --- isolation ---
    constexpr int StallMs = 2500;
    const Isolation iso = MeasureIsolation(tmp.path(), StallMs);
    std::printf("isolation: the 6.000 s file sounded for %.3f s of device output; release of the "
                "stalled file %.2f ms\n",
                iso.soundSeconds, iso.closeMs);

    std::printf("gap: median %.1f ms, max %.1f ms\n", median, largest);
    std::printf("cpu: ours %.2f %%, ffplay %.2f %%\n", oursPct, theirsPct);
    std::printf("isolation: dropout %.1f ms, stop %.2f ms (read stalled %d ms)\n", iso.dropoutMs,
                iso.stopMs, StallMs);
    return 0;
}
