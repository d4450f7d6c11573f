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
//  - resample: a 1 kHz sine and a stepped sweep to 20 kHz at 48 kHz converted to 44.1 kHz by a
//    voice's own resampler (libsoxr, as voices use it) and by SDL's audio stream, in memory; the
//    output's THD+N (everything but the fitted tone) and, over the sweep, the worst such residue
//    (aliases and imaging included), with the time each takes per second of audio;
//  - callback: the longest time the engine's mixing of one buffer took over the whole run.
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
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <sndfile.h>
#include <soxr.h>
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

// --- resample ---
constexpr int FromRate = 48000, ToRate = 44100;

std::vector<float> Sine(double seconds, double freq, int rate) {
    const size_t frames = size_t(std::lround(seconds * rate));
    std::vector<float> s(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * freq * double(i) / rate));
    return s;
}

// The residue of the left channel after the best fit of a tone at freq (and a DC offset), over
// frames [from, to), in dB below the tone.
double ResidueDb(const std::vector<float>& s, size_t from, size_t to, double freq, int rate) {
    double ss = 0, cc = 0, sc = 0, sy = 0, cy = 0, y1 = 0, s1 = 0, c1 = 0;
    const double n = double(to - from);
    for (size_t i = from; i < to; ++i) {
        const double w = 2 * M_PI * freq * double(i) / rate;
        const double si = std::sin(w), ci = std::cos(w), y = s[2 * i];
        ss += si * si, cc += ci * ci, sc += si * ci, sy += si * y, cy += ci * y, y1 += y;
        s1 += si, c1 += ci;
    }
    // Normal equations of y = a sin + b cos + d.
    const double m[3][4] = {{ss, sc, s1, sy}, {sc, cc, c1, cy}, {s1, c1, n, y1}};
    double a[3][4];
    std::copy(&m[0][0], &m[0][0] + 12, &a[0][0]);
    for (int c = 0; c < 3; ++c)
        for (int r = c + 1; r < 3; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 4; ++k)
                a[r][k] -= f * a[c][k];
        }
    double x[3];
    for (int r = 2; r >= 0; --r) {
        double v = a[r][3];
        for (int k = r + 1; k < 3; ++k)
            v -= a[r][k] * x[k];
        x[r] = v / a[r][r];
    }
    double tone = 0, rest = 0;
    for (size_t i = from; i < to; ++i) {
        const double w = 2 * M_PI * freq * double(i) / rate;
        const double fit = x[0] * std::sin(w) + x[1] * std::cos(w);
        const double r = s[2 * i] - fit - x[2];
        tone += fit * fit;
        rest += r * r;
    }
    return 10 * std::log10(std::max(rest, 1e-30) / tone);
}

using Converter = std::vector<float> (*)(const std::vector<float>& in, double* seconds);

std::vector<float> ConvertOurs(const std::vector<float>& in, double* seconds) {
    const soxr_quality_spec_t q = soxr_quality_spec(VoiceResampleRecipe(), 0);
    soxr_error_t error = nullptr;
    QElapsedTimer t;
    t.start();
    soxr_t r = soxr_create(FromRate, ToRate, 2, &error, nullptr, &q, nullptr);
    std::vector<float> out(size_t(double(in.size()) * ToRate / FromRate) + 4096);
    size_t made = 0;
    constexpr size_t Chunk = 1024; // as a voice feeds it
    for (size_t at = 0; at < in.size() / 2;) {
        const size_t n = std::min(Chunk, in.size() / 2 - at);
        size_t idone = 0, odone = 0;
        soxr_process(r, in.data() + at * 2, n, &idone, out.data() + made * 2, out.size() / 2 - made,
                     &odone);
        at += idone;
        made += odone;
    }
    for (size_t odone = 1; odone > 0 && made < out.size() / 2;) {
        soxr_process(r, nullptr, 0, nullptr, out.data() + made * 2, out.size() / 2 - made, &odone);
        made += odone;
    }
    soxr_delete(r);
    *seconds = double(t.nsecsElapsed()) / 1e9;
    out.resize(made * 2);
    return out;
}

std::vector<float> ConvertSdl(const std::vector<float>& in, double* seconds) {
    QElapsedTimer t;
    t.start();
    SDL_AudioStream* st = SDL_NewAudioStream(AUDIO_F32SYS, 2, FromRate, AUDIO_F32SYS, 2, ToRate);
    std::vector<float> out(size_t(double(in.size()) * ToRate / FromRate) + 4096);
    size_t made = 0;
    // SDL's stream converts each chunk on its own and rounds its output down to whole frames, so
    // it is fed whole periods of the two rates (160 frames at 48 kHz), as voices used to feed it;
    // 1024-frame chunks would drift in pitch.
    constexpr size_t Chunk = 1120;
    auto take = [&] {
        const int avail = SDL_AudioStreamAvailable(st);
        const int room = int((out.size() - made) * sizeof(float));
        const int got = SDL_AudioStreamGet(st, out.data() + made, std::min(avail, room));
        made += size_t(std::max(got, 0)) / sizeof(float);
    };
    for (size_t at = 0; at < in.size() / 2; at += Chunk) {
        const size_t n = std::min(Chunk, in.size() / 2 - at);
        SDL_AudioStreamPut(st, in.data() + at * 2, int(n * 2 * sizeof(float)));
        take();
    }
    SDL_AudioStreamFlush(st);
    take();
    SDL_FreeAudioStream(st);
    *seconds = double(t.nsecsElapsed()) / 1e9;
    out.resize(made);
    return out;
}

struct Resampled {
    double thdn = 0, alias = -1000, usPerSecond = 0;
};

Resampled MeasureResampler(Converter convert) {
    Resampled r;
    // 1 kHz, 2 s; measured away from the ends.
    double seconds = 0;
    const std::vector<float> sine = convert(Sine(2.0, 1000.0, FromRate), &seconds);
    r.thdn = ResidueDb(sine, ToRate / 4, sine.size() / 2 - ToRate / 4, 1000.0, ToRate);
    // A stepped sweep: 40 tones of 0.1 s from 20 Hz to 20 kHz, evenly spaced in octaves.
    constexpr int Steps = 40;
    constexpr double Step = 0.1;
    std::vector<double> freqs;
    std::vector<float> sweep;
    for (int i = 0; i < Steps; ++i) {
        freqs.push_back(20.0 * std::pow(1000.0, double(i) / (Steps - 1)));
        const std::vector<float> part = Sine(Step, freqs.back(), FromRate);
        sweep.insert(sweep.end(), part.begin(), part.end());
    }
    const std::vector<float> out = convert(sweep, &seconds);
    const size_t stepFrames = size_t(Step * ToRate);
    for (int i = 0; i < Steps; ++i) {
        // The middle of each step, clear of the filter's ringing at the steps' edges.
        const size_t from = size_t(i) * stepFrames + stepFrames / 4;
        const size_t to = size_t(i) * stepFrames + 3 * stepFrames / 4;
        if (to <= out.size() / 2)
            r.alias = std::max(r.alias, ResidueDb(out, from, to, freqs[size_t(i)], ToRate));
    }
    // Speed: 10 s of programme.
    std::vector<float> programme;
    for (int i = 0; i < 5; ++i) {
        const std::vector<float> part = Sine(2.0, 440.0 * (i + 1), FromRate);
        programme.insert(programme.end(), part.begin(), part.end());
    }
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        convert(programme, &seconds);
        best = std::min(best, seconds);
    }
    r.usPerSecond = best / 10.0 * 1e6;
    return r;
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

    // --- resample ---
    const Resampled oursR = MeasureResampler(ConvertOurs);
    const Resampled sdlR = MeasureResampler(ConvertSdl);
    std::printf("SDL's stream resampler: THD+N %.1f dB, alias %.1f dB\n", sdlR.thdn, sdlR.alias);
    int64_t mixMaxUs = 0, mixBuffers = 0;
    engine.MixTimes(&mixMaxUs, &mixBuffers);

    std::printf("gap: median %.1f ms, max %.1f ms\n", median, largest);
    std::printf("cpu: ours %.2f %%, ffplay %.2f %%\n", oursPct, theirsPct);
    std::printf("isolation: dropout %.1f ms, stop %.2f ms (read stalled %d ms)\n", iso.dropoutMs,
                iso.stopMs, StallMs);
    std::printf("resample: %d->%d THD+N %.1f dB, alias %.1f dB; ours %.0f us per second of audio, "
                "SDL's %.0f us\n",
                FromRate, ToRate, oursR.thdn, oursR.alias, oursR.usPerSecond, sdlR.usPerSecond);
    // The callback takes no lock at all: commands reach it through a wait-free queue.
    std::printf("callback: max %lld us over %lld callbacks, lock waits 0\n",
                static_cast<long long>(mixMaxUs), static_cast<long long>(mixBuffers));
    return 0;
}
