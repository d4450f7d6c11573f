/*
 * Decodes a sound file once, block by block, and derives its loudness, peak and cue points from
 * that single pass. AnalyseFile gives each block both to a scan for samples above the floor and to
 * the loudness meter, whose momentary reading per block is kept. The segue point is searched for
 * after the last block, because it depends on the integrated loudness of the whole file.
 * LoudnessGainDb turns the finished figures into a gain, and LoudnessText words that gain for a
 * list.
 */
#include "analysis.h"

#include <QFile>
#include <algorithm>
#include <ebur128.h>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace {
struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
struct MeterDestroyer {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};

// Integer division rounds down; adding rate - 1 first makes it round up. One frame at 44100 Hz
// gives 1000 / 44100 = 0 ms down and 45099 / 44100 = 1 ms up.
int MsOf(int64_t frames, int rate, bool roundUp) {
    const int64_t scaled = frames * 1000;
    return int(roundUp ? (scaled + rate - 1) / rate : scaled / rate);
}

bool Failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}
} // namespace

bool AnalyseFile(const QString& path, FileAnalysis* result, QString* error,
                 const AnalysisOptions& options) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    // A failed open leaves no handle to ask, so the reason is read with a null one.
    if (!file)
        return Failed(error, QString("cannot decode: %1").arg(sf_strerror(nullptr)));
    if (info.samplerate <= 0 || info.channels <= 0 || info.channels > 64)
        return Failed(error, "the file holds no audio");

    std::unique_ptr<ebur128_state, MeterDestroyer> meter(
        ebur128_init(unsigned(info.channels), unsigned(info.samplerate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK));
    if (!meter)
        return Failed(error, "the loudness meter cannot measure this format");
    // A mono file goes to air on both channels of the output; it is measured as heard there.
    if (info.channels == 1)
        ebur128_set_channel(meter.get(), 0, EBUR128_DUAL_MONO);

    // Blocks of 100 ms: the momentary loudness (400 ms window) after each tells where the
    // ending fades.
    const int channels = info.channels;
    // At least one frame, since the division gives 0 for rates below 10 Hz.
    const sf_count_t block = std::max(1, info.samplerate / 10);
    std::vector<float> buffer(size_t(block) * size_t(channels));
    std::vector<double> momentary; // LUFS at the end of each block
    // The floor becomes a linear sample value: -60 dBFS is 10^-3 = 0.001 of full scale.
    const float floor = float(std::pow(10.0, options.FloorDbfs / 20));
    int64_t frames = 0, firstSound = -1, lastSound = -1;
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), buffer.data(), block);
        if (got <= 0)
            break;
        const size_t samples = size_t(got) * size_t(channels);
        for (size_t i = 0; i < samples; ++i) {
            // Samples are interleaved, so sound in one channel is enough to mark the frame: in
            // stereo, i = 5 lies in frame 2.
            if (std::fabs(buffer[i]) > floor) {
                const int64_t frame = frames + int64_t(i / size_t(channels));
                if (firstSound < 0)
                    firstSound = frame;
                lastSound = frame;
            }
        }
        if (ebur128_add_frames_float(meter.get(), buffer.data(), size_t(got)) != EBUR128_SUCCESS)
            return Failed(error, "the loudness meter failed");
        // Preset to minus infinity so that a reading that fails cannot count as loud in the segue
        // search.
        double m = -HUGE_VAL;
        ebur128_loudness_momentary(meter.get(), &m);
        momentary.push_back(m);
        frames += got;
        if (got < block)
            break;
    }
    if (frames == 0)
        return Failed(error, "the file holds no audio");

    // Figures are gathered in a local, so a failed analysis leaves *result as it was.
    FileAnalysis a;
    a.LengthMs = MsOf(frames, info.samplerate, false);
    double value = -HUGE_VAL;
    if (ebur128_loudness_global(meter.get(), &value) == EBUR128_SUCCESS && std::isfinite(value))
        a.IntegratedLufs = value;
    if (ebur128_loudness_range(meter.get(), &value) == EBUR128_SUCCESS && std::isfinite(value))
        a.RangeLu = value;
    double peak = 0;
    for (int c = 0; c < channels; ++c) {
        double p = 0;
        if (ebur128_true_peak(meter.get(), unsigned(c), &p) == EBUR128_SUCCESS)
            peak = std::max(peak, p);
    }
    a.TruePeakDbtp = peak > 0 ? 20 * std::log10(peak) : -INFINITY;

    if (firstSound < 0) {
        // Nothing above the floor: the file plays as it is.
        a.CueOutMs = a.SegueMs = a.LengthMs;
    } else {
        a.CueInMs = MsOf(firstSound, info.samplerate, false);
        // One past the last sounding frame, rounded up so that its end is not cut. The length is
        // rounded down, hence the limit: 44101 frames at 44100 Hz with sound to the last give 1001
        // ms here but a length of 1000.
        a.CueOutMs = std::min(a.LengthMs, MsOf(lastSound + 1, info.samplerate, true));
        a.SegueMs = a.CueOutMs;
        if (a.HasLoudness()) {
            const double level = a.IntegratedLufs - options.SegueDropLu;
            // Goes back from the end to the last block still at or above the level: for a file of
            // -17 LUFS and a drop of 10, the last one at -27 or louder. If that is block 99 of
            // 4410 frames at 44100 Hz, the segue point is 100 * 4410 frames, or 10000 ms. The last
            // block may be short, so its end is limited to the frames read.
            for (size_t b = momentary.size(); b-- > 0;) {
                if (momentary[b] >= level) {
                    const int64_t end = std::min<int64_t>(frames, int64_t(b + 1) * block);
                    a.SegueMs =
                        std::clamp(MsOf(end, info.samplerate, false), a.CueInMs, a.CueOutMs);
                    break;
                }
            }
        }
    }
    *result = a;
    return true;
}

double LoudnessGainDb(const FileAnalysis& figures, double targetLufs, double ceilingDbtp) {
    if (!figures.HasLoudness())
        return 0;
    double gain = targetLufs - figures.IntegratedLufs;
    // The smaller gain wins: from -23 to -16 LUFS asks for +7 dB, but a peak of -3 under a ceiling
    // of -1 allows only +2.
    if (std::isfinite(figures.TruePeakDbtp))
        gain = std::min(gain, ceilingDbtp - figures.TruePeakDbtp);
    return gain;
}

QString LoudnessText(const FileAnalysis& figures, double targetLufs, double ceilingDbtp,
                     bool applied) {
    if (!figures.HasLoudness())
        return "silent";
    const QString lufs = QString::number(figures.IntegratedLufs, 'f', 1) + " LUFS";
    if (!applied)
        return lufs;
    const double gain = LoudnessGainDb(figures, targetLufs, ceilingDbtp);
    // One decimal, with its sign; a gain that rounds to nothing is shown as 0.
    const QString shown = QString::number(gain, 'f', 1);
    return lufs + ", gain " +
           (shown == "0.0" || shown == "-0.0" ? QString("0.0") : (gain > 0 ? "+" : "") + shown) +
           " dB";
}
