// Loudness, cue points and what goes to air, on a small library as stations have it: a loud
// master, a quiet speech file, files padded with silence at each end, a mono file, files at
// 44.1 and 48 kHz. Prints three lines:
//
//   analyse: files/s and times real time of our analysis, next to ffmpeg's ebur128 filter on the
//            same files, and the largest difference of integrated loudness from ffmpeg's;
//   on air:  the files played as an AutoCart run through the real player window (SDL's disk
//            driver writing every sample sent to the device), each file's loudness measured on
//            those samples with the same meter: spread around the target, against the raw spread,
//            and the highest true peak;
//   trim:    the longest silence at a hand-over (after the start of a file, before its end);
//   segue:   two long files run with segue on: where the second began in the device's samples
//            against the first file's segue point, and how long the first sounded under it.
//
//   sound            (builds with JINGLOX_BENCH=ON; needs ffmpeg)
#include "analysis.h"
#include "analysiscache.h"
#include "audioengine.h"
#include "deck.h"
#include "frmjinglox.h"
#include "playplan.h"
#include "settings.h"
#include "soundsettings.h"
#include "wavecontrol.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ebur128.h>
#include <random>
#include <sndfile.h>
#include <vector>

namespace {

struct Fixture {
    const char* name;
    int rate, channels;
    double leadSeconds, soundSeconds, tailSeconds;
    double rmsDbfs; // level of the sound
    bool speech;    // syllables and pauses rather than a steady mix
    double fadeOutSeconds = 0.05;
};

// Sound: a few partials with a little noise, under a slow envelope; speech comes in bursts.
QByteArray Wav(const Fixture& f, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0, 2 * M_PI), noise(-1, 1);
    const double freqs[] = {110, 220, 440, 1250, 3100};
    double ph[5];
    for (double& p : ph)
        p = phase(rng);
    const int lead = int(f.leadSeconds * f.rate), body = int(f.soundSeconds * f.rate),
              tail = int(f.tailSeconds * f.rate);
    std::vector<double> x(static_cast<size_t>(body));
    double sum = 0;
    for (int i = 0; i < body; ++i) {
        const double t = double(i) / f.rate;
        double v = 0;
        for (int k = 0; k < 5; ++k)
            v += std::sin(2 * M_PI * freqs[k] * t + ph[k]) / (k + 1);
        v += 0.3 * noise(rng);
        double env = 0.8 + 0.2 * std::sin(2 * M_PI * 0.5 * t);
        if (f.speech)
            env = std::max(0.0, std::sin(2 * M_PI * 3 * t)) * (std::fmod(t, 2.0) < 1.5 ? 1 : 0);
        // Fades of 50 ms, as a mastered file has.
        env *= std::min({1.0, t / 0.05, (f.soundSeconds - t) / f.fadeOutSeconds});
        x[size_t(i)] = v * env;
        sum += x[size_t(i)] * x[size_t(i)];
    }
    const double scale = std::pow(10.0, f.rmsDbfs / 20) / std::sqrt(sum / std::max(1, body));
    QByteArray data;
    data.reserve((lead + body + tail) * f.channels * 2);
    auto put = [&](double v) {
        const auto s = qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        char b[2];
        qToLittleEndian(s, b);
        for (int c = 0; c < f.channels; ++c)
            data.append(b, 2);
    };
    for (int i = 0; i < lead; ++i)
        put(0);
    for (double v : x)
        put(v * scale);
    for (int i = 0; i < tail; ++i)
        put(0);
    QByteArray h;
    auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h += "RIFF";
    u32(quint32(36 + data.size()));
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(quint16(f.channels));
    u32(quint32(f.rate));
    u32(quint32(f.rate * f.channels * 2));
    u16(quint16(f.channels * 2));
    u16(16);
    h += "data";
    u32(quint32(data.size()));
    return h + data;
}

// ffmpeg's ebur128 filter on one file: true when it ran; integrated loudness to three decimals
// from the filter's metadata.
bool FfmpegLoudness(const QString& path, bool mono, double* lufs) {
    QProcess p;
    const QString options = QString("metadata=1:peak=true%1").arg(mono ? ":dualmono=true" : "");
    p.start("ffmpeg", {"-hide_banner", "-nostats", "-i", path, "-af",
                       "ebur128=" + options + ",ametadata=mode=print:key=lavfi.r128.I:file=-", "-f",
                       "null", "-"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto all = QRegularExpression("lavfi\\.r128\\.I=(-?[0-9.]+)").globalMatch(out);
    QString last;
    for (auto it = all; it.hasNext();)
        last = it.next().captured(1);
    *lufs = last.toDouble();
    return !last.isEmpty();
}

// The filter alone, as a station would run it to measure a file.
bool FfmpegMeasure(const QString& path, bool mono) {
    QProcess p;
    p.start("ffmpeg",
            {"-hide_banner", "-nostats", "-i", path, "-af",
             QString("ebur128=peak=true%1").arg(mono ? ":dualmono=true" : ""), "-f", "null", "-"});
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

struct Measured {
    double lufs = -INFINITY, truePeak = -INFINITY;
};

Measured MeasureStereo(const float* f, qsizetype frames, int rate) {
    Measured m;
    ebur128_state* st = ebur128_init(2, unsigned(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(st, f, size_t(frames));
    ebur128_loudness_global(st, &m.lufs);
    double peak = 0;
    for (unsigned c = 0; c < 2; ++c) {
        double p = 0;
        ebur128_true_peak(st, c, &p);
        peak = std::max(peak, p);
    }
    m.truePeak = peak > 0 ? 20 * std::log10(peak) : -INFINITY;
    ebur128_destroy(&st);
    return m;
}

} // namespace

// The decoded samples of a file (interleaved stereo), file frames from to to.
std::vector<float> Decode(const QString& path, int64_t from, int64_t to) {
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f || info.channels != 2)
        return {};
    sf_seek(f, from, SEEK_SET);
    std::vector<float> x(size_t(std::max<int64_t>(0, std::min<int64_t>(info.frames, to) - from)) *
                         2);
    x.resize(size_t(sf_readf_float(f, x.data(), sf_count_t(x.size() / 2))) * 2);
    sf_close(f);
    return x;
}

// Plays paths as the AutoCart list, and waits until the device has had all of it.
void PlayAutoCart(frmJinglox& w, const QStringList& paths) {
    w.findChild<QListWidget*>("lstAutoCart")->clear();
    w.findChild<QListWidget*>("lstAutoCartNoPath")->clear();
    for (const QString& p : paths) {
        w.findChild<QListWidget*>("lstAutoCart")->addItem(p);
        w.findChild<QListWidget*>("lstAutoCartNoPath")->addItem(QFileInfo(p).fileName());
    }
    w.cmdAutoCartPlay_Click();
    while (w.IsOnAir())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QEventLoop settle;
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
}

// Runs the two files with segue on (an overlap of 1 s), finds each in the device's samples by
// its own samples times its gain, and takes the other's part as what is left of the mix.
bool MeasureSegue(frmJinglox& w, const QString& deviceFile, const QStringList& paths,
                  const std::vector<FileAnalysis>& figures) {
    const int rate = AudioEngine::Instance().SampleRate();
    if (rate != 44100) {
        std::fprintf(stderr, "segue: the device runs at %d Hz, not measured\n", rate);
        return true;
    }
    WriteINI(w.SettingsFile(), "Sound", "Segue", "1");
    WriteINI(w.SettingsFile(), "Sound", "Segue Overlap", "1");
    w.ApplySoundSettings();
    const SoundSettings sound = ReadSoundSettings(w.SettingsFile()); // as the window read it
    PlayPlan plans[2];
    std::vector<float> own[2];
    for (int i = 0; i < 2; ++i) {
        plans[i] = PlanPlay(&figures[size_t(i)], sound, false);
        const qint64 end = PlayedLengthMs(plans[i], plans[i].LengthMs) + plans[i].StartMs;
        own[i] = Decode(paths[i], std::llround(plans[i].StartMs * 44.1), std::llround(end * 44.1));
        for (float& v : own[i])
            v *= plans[i].Gain;
    }
    if (SegueAtMs(plans[0], plans[1]) < 0) {
        std::fprintf(stderr, "segue: the first file has no segue point\n");
        return false;
    }
    const qint64 from = QFileInfo(deviceFile).size() / 8;
    PlayAutoCart(w, paths);

    QFile device(deviceFile);
    device.open(QIODevice::ReadOnly);
    device.seek(from * 8);
    const QByteArray raw = device.readAll();
    const auto* mix = reinterpret_cast<const float*>(raw.constData());
    const qsizetype frames = raw.size() / 8;
    // Where the first file's first 64 frames are, exactly.
    qsizetype a0 = 0;
    auto firstAt = [&](qsizetype at) {
        for (size_t k = 0; k < 128; ++k)
            if (mix[size_t(at) * 2 + k] != own[0][k])
                return false;
        return true;
    };
    while (a0 + 64 < frames && !firstAt(a0))
        ++a0;
    const qsizetype aFrames = qsizetype(own[0].size() / 2);
    if (a0 + aFrames > frames) {
        std::fprintf(stderr, "segue: the first file was not found in the output\n");
        return false;
    }
    // The second file begins at or a little before the first frame where the mix departs from
    // the first file alone (its first samples may be zero): where, half way through it and
    // alone by then, the mix is its own samples exactly.
    qsizetype departs = a0;
    while (departs < a0 + aFrames && mix[departs * 2] == own[0][size_t(departs - a0) * 2] &&
           mix[departs * 2 + 1] == own[0][size_t(departs - a0) * 2 + 1])
        ++departs;
    const qsizetype bFrames = qsizetype(own[1].size() / 2), half = bFrames / 2;
    auto secondAt = [&](qsizetype at) {
        if (at + bFrames > frames)
            return false;
        for (size_t k = 0; k < 128; ++k)
            if (mix[size_t(at + half) * 2 + k] != own[1][size_t(half) * 2 + k])
                return false;
        return true;
    };
    qsizetype b0 = departs;
    while (b0 > departs - 4410 && !secondAt(b0))
        --b0;
    if (!secondAt(b0)) {
        std::fprintf(stderr, "segue: the second file was not found in the output\n");
        return false;
    }
    // The first file sounds up to the last frame where the mix is not the second file alone.
    qsizetype aEnd = b0 + bFrames;
    while (aEnd > b0 && mix[(aEnd - 1) * 2] == own[1][size_t(aEnd - 1 - b0) * 2] &&
           mix[(aEnd - 1) * 2 + 1] == own[1][size_t(aEnd - 1 - b0) * 2 + 1])
        --aEnd;
    const double expected = (plans[0].SegueMs - plans[0].StartMs) * 44.1;
    std::printf(
        "segue: next began at the segue point %+.2f ms, overlap %.1f ms (set %.1f s, "
        "the first file's sound ends %.1f ms after its segue point)\n",
        (double(b0 - a0) - expected) / 44.1, (aEnd - b0) / 44.1, sound.SegueOverlapSeconds,
        double(PlayedLengthMs(plans[0], plans[0].LengthMs) + plans[0].StartMs - plans[0].SegueMs));
    return true;
}

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const QString deviceFile = tmp.filePath("device.raw");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", deviceFile.toLocal8Bit());
    qputenv("JINGLOX_HOME", tmp.filePath("home").toLocal8Bit());
    QDir().mkpath(tmp.filePath("home"));
    QApplication app(argc, argv);

    const Fixture fixtures[] = {
        {"loud-master", 44100, 2, 0, 8, 0, -2, false},
        {"quiet-speech", 48000, 2, 0, 8, 0, -48, true},
        {"padded-music", 44100, 2, 5, 6, 5, -16, false},
        {"padded-speech", 48000, 2, 5, 6, 5, -30, true},
        {"mono-jingle", 44100, 1, 0.5, 5, 0.5, -14, false},
        {"music-48k", 48000, 2, 0, 8, 0, -20, false},
        {"music-quiet", 44100, 2, 0.2, 8, 0.2, -35, false},
        {"speech-loud", 44100, 2, 1, 7, 1, -12, true},
    };
    const int n = int(std::size(fixtures));
    QStringList paths;
    double audioSeconds = 0;
    for (int i = 0; i < n; ++i) {
        const Fixture& f = fixtures[i];
        const QString path = tmp.filePath(QString(f.name) + ".wav");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(Wav(f, unsigned(i + 1))) < 0)
            return 1;
        paths << path;
        audioSeconds += f.leadSeconds + f.soundSeconds + f.tailSeconds;
    }

    // A song with a long fade and one after it, both long enough to segue (44.1 kHz: the rate
    // the disk driver runs at, so what the device got is each file's samples times its gain).
    const Fixture segueFixtures[] = {{"segue-song", 44100, 2, 0, 12, 0, -18, false, 5},
                                     {"segue-next", 44100, 2, 0, 11, 0, -18, false}};
    QStringList seguePaths;
    std::vector<FileAnalysis> segueFigures(2);
    for (int i = 0; i < 2; ++i) {
        const QString path = tmp.filePath(QString(segueFixtures[i].name) + ".wav");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(Wav(segueFixtures[i], unsigned(i + 50))) < 0)
            return 1;
        out.close();
        if (!AnalyseFile(path, &segueFigures[size_t(i)]))
            return 1;
        seguePaths << path;
    }

    // ---- analyse -------------------------------------------------------------------------------
    std::vector<FileAnalysis> figures(static_cast<size_t>(n));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i)
        if (!AnalyseFile(paths[i], &figures[size_t(i)]))
            return 1;
    const double ours = clock.nsecsElapsed() / 1e9;
    clock.restart();
    for (int i = 0; i < n; ++i)
        if (!FfmpegMeasure(paths[i], fixtures[i].channels == 1)) {
            std::fprintf(stderr, "ffmpeg failed on %s\n", qPrintable(paths[i]));
            return 1;
        }
    const double theirs = clock.nsecsElapsed() / 1e9;
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        double reference = 0;
        if (!FfmpegLoudness(paths[i], fixtures[i].channels == 1, &reference))
            return 1;
        const double error = std::fabs(figures[size_t(i)].IntegratedLufs - reference);
        worst = std::max(worst, error);
        std::fprintf(stderr,
                     "%-14s %7.2f LUFS (ffmpeg %7.3f) LRA %5.1f  TP %6.2f  cue %6.3f-%6.3f s\n",
                     fixtures[i].name, figures[size_t(i)].IntegratedLufs, reference,
                     figures[size_t(i)].RangeLu, figures[size_t(i)].TruePeakDbtp,
                     figures[size_t(i)].CueInMs / 1000.0, figures[size_t(i)].CueOutMs / 1000.0);
    }
    std::printf("analyse: %.1f files/s, %.0f x real time (ffmpeg ebur128 filter: %.0f x); "
                "loudness error max %.3f LU over %d files\n",
                n / ours, audioSeconds / ours, audioSeconds / theirs, worst, n);
    std::fflush(stdout);

    // The player finds the figures in the cache, as after an overnight acrtool analyse.
    {
        AnalysisCache cache;
        for (int i = 0; i < n; ++i)
            cache.Store(paths[i], figures[size_t(i)]);
        for (int i = 0; i < 2; ++i)
            cache.Store(seguePaths[i], segueFigures[size_t(i)]);
        if (!cache.Save())
            return 1;
    }

    // ---- on air --------------------------------------------------------------------------------
    frmJinglox w;
    w.ExitProgram = [] {};
    w.Form_Load(false);
    w.show();
    if (AudioEngine::Instance().DriverName() != "disk") {
        std::fprintf(stderr, "the disk driver did not open\n");
        return 1;
    }
    const SoundSettings sound = ReadSoundSettings(w.SettingsFile()); // as the window read it
    std::vector<qint64> began, ended;
    QObject::connect(w.findChild<Deck*>()->Wave1, &WaveControl::Began,
                     [&](quint64, qint64 frame) { began.push_back(frame); });
    QObject::connect(w.findChild<Deck*>()->Wave1, &WaveControl::Ended,
                     [&](quint64, qint64 frame) { ended.push_back(frame); });
    PlayAutoCart(w, paths);
    if (int(began.size()) != n || ended.empty()) {
        std::fprintf(stderr, "the run began %zu of %d files\n", began.size(), n);
        return 1;
    }

    QFile device(deviceFile);
    device.open(QIODevice::ReadOnly);
    const QByteArray raw = device.readAll();
    const auto* samples = reinterpret_cast<const float*>(raw.constData());
    const qsizetype frames = raw.size() / 8;
    const int rate = AudioEngine::Instance().SampleRate();
    const float floor = float(std::pow(10.0, -60.0 / 20));
    auto sounding = [&](qsizetype i) {
        return std::fabs(samples[2 * i]) > floor || std::fabs(samples[2 * i + 1]) > floor;
    };
    double lo = INFINITY, hi = -INFINITY, rawLo = INFINITY, rawHi = -INFINITY;
    double peakMax = -INFINITY, worstSilenceMs = 0, worstOff = 0;
    int reachable = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype from = began[size_t(i)];
        const qsizetype to =
            std::min<qsizetype>(i + 1 < n ? began[size_t(i) + 1] : ended.back(), frames);
        if (from >= to)
            return 1;
        const Measured m = MeasureStereo(samples + 2 * from, to - from, rate);
        qsizetype first = from, last = to - 1;
        while (first < to && !sounding(first))
            ++first;
        while (last > first && !sounding(last))
            --last;
        const double lead = (first - from) * 1000.0 / rate, tail = (to - 1 - last) * 1000.0 / rate;
        worstSilenceMs = std::max({worstSilenceMs, lead, tail});
        peakMax = std::max(peakMax, m.truePeak);
        const FileAnalysis& a = figures[size_t(i)];
        rawLo = std::min(rawLo, a.IntegratedLufs);
        rawHi = std::max(rawHi, a.IntegratedLufs);
        // A file whose true peak would pass the ceiling at the target stays below the target.
        const bool canReach = a.TruePeakDbtp + (sound.ProgrammeTargetLufs - a.IntegratedLufs) <=
                              sound.TruePeakCeilingDbtp;
        if (canReach) {
            ++reachable;
            lo = std::min(lo, m.lufs);
            hi = std::max(hi, m.lufs);
            worstOff = std::max(worstOff, std::fabs(m.lufs - sound.ProgrammeTargetLufs));
        }
        std::fprintf(stderr,
                     "on air %-14s %7.2f LUFS  TP %6.2f dBTP  lead %6.1f ms  tail %6.1f ms%s\n",
                     fixtures[i].name, m.lufs, m.truePeak, lead, tail,
                     canReach ? "" : "  (held below the target by its peak)");
    }
    std::printf("on air: loudness spread %.2f LU over %d files (raw %.1f LU), true peak max %.2f "
                "dBTP\n",
                hi - lo, reachable, rawHi - rawLo, peakMax);
    std::printf("trim: lead/tail silence on air max %.1f ms\n", worstSilenceMs);
    std::fprintf(stderr, "target %.1f LUFS: the farthest file is %.2f LU off; ceiling %.1f dBTP\n",
                 sound.ProgrammeTargetLufs, worstOff, sound.TruePeakCeilingDbtp);
    std::fflush(stdout);
    return MeasureSegue(w, deviceFile, seguePaths, segueFigures) ? 0 : 1;
}
