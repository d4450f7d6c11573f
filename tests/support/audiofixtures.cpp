/*
 * Builds 16-bit and 8-bit PCM WAV data by hand and leaves the other formats to libsndfile.
 * WavBytes works out the sizes from its arguments first, so its header is final before any sample
 * is appended, and MakeWav stores that result. MakeToneWav learns its length only after rendering
 * its segments, so it borrows the header of an empty WavBytes file and patches the sizes. No state
 * is kept between calls.
 */
#include "audiofixtures.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <sndfile.h>
#include <vector>

namespace {
void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
} // namespace

QByteArray WavBytes(double seconds, int rate, int channels, int bits, double freq) {
    const int frames = int(std::lround(seconds * rate));
    const int bytesPerSample = bits / 8;
    const quint32 dataLen = quint32(frames) * quint32(channels * bytesPerSample);
    QByteArray b;
    b.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples. One second at
    // the defaults has 44100 * 4 = 176400 data bytes, so 176436 is written.
    put32(b, 36 + dataLen);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, quint16(channels));
    put32(b, quint32(rate));
    put32(b, quint32(rate * channels * bytesPerSample));
    put16(b, quint16(channels * bytesPerSample));
    put16(b, quint16(bits));
    b.append("data");
    put32(b, dataLen);
    for (int i = 0; i < frames; ++i) {
        const double v = freq > 0 ? 0.5 * std::sin(2 * M_PI * freq * i / rate) : 0.0;
        for (int c = 0; c < channels; ++c) {
            // 8-bit WAV samples are unsigned with silence at 128, so the half-scale sine runs from
            // 64 to 192. 16-bit samples are signed around 0.
            if (bits == 8)
                b.append(char(quint8(128 + std::lround(v * 127))));
            else
                put16(b, quint16(qint16(std::lround(v * 32767))));
        }
    }
    return b;
}

QString MakeWav(const QString& dir, const QString& name, double seconds, int rate, int channels,
                int bits, double freq) {
    const QString path = QDir(dir).filePath(name);
    WriteBytes(path, WavBytes(seconds, rate, channels, bits, freq));
    return path;
}

QString MakeEncoded(const QString& dir, const QString& name, double seconds, const QString& title,
                    const QString& artist) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    if (suffix == "flac")
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    else if (suffix == "ogg")
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else if (suffix == "opus")
        info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
    else
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QString path = QDir(dir).filePath(name);
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return {};
    // Tags go in before the audio: the Ogg formats write them into their header pages.
    if (!title.isEmpty())
        sf_set_string(f, SF_STR_TITLE, title.toUtf8().constData());
    if (!artist.isEmpty())
        sf_set_string(f, SF_STR_ARTIST, artist.toUtf8().constData());
    const sf_count_t frames = std::lround(seconds * info.samplerate);
    // Samples are interleaved, left then right, so the buffer holds two floats per frame while
    // libsndfile is told the count in frames.
    std::vector<float> tone(size_t(frames) * 2);
    for (sf_count_t i = 0; i < frames; ++i)
        tone[size_t(i) * 2] = tone[size_t(i) * 2 + 1] =
            float(0.25 * std::sin(2 * M_PI * 440.0 * double(i) / info.samplerate));
    const bool ok = sf_writef_float(f, tone.data(), frames) == frames;
    // Closed before the result is returned, also after a short write, so a returned path names a
    // finished file.
    sf_close(f);
    return ok ? path : QString();
}

QString MakeToneWav(const QString& dir, const QString& name, const QList<ToneSegment>& segments,
                    int rate, int channels) {
    QByteArray samples;
    for (const ToneSegment& seg : segments) {
        // Decibels to a linear peak: 0 gives 1.0, -20 gives 0.1. Minus infinity is not finite and
        // becomes exact silence.
        const double amp = std::isfinite(seg.PeakDbfs) ? std::pow(10.0, seg.PeakDbfs / 20) : 0.0;
        const int frames = int(std::lround(seg.Seconds * rate));
        for (int i = 0; i < frames; ++i) {
            // The phase restarts at zero in each segment, since i counts from the segment's own
            // start.
            const double v = amp * std::sin(2 * M_PI * seg.Freq * i / rate);
            for (int c = 0; c < channels; ++c)
                put16(samples, quint16(qint16(std::lround(v * 32767))));
        }
    }
    QByteArray b = WavBytes(0, rate, channels, 16, 0); // the header of an empty file
    // Offsets 4 and 40 are the RIFF and data sizes in the 44-byte header, which still count no
    // samples here.
    qToLittleEndian(quint32(36 + samples.size()), b.data() + 4);
    qToLittleEndian(quint32(samples.size()), b.data() + 40);
    b += samples;
    const QString path = QDir(dir).filePath(name);
    WriteBytes(path, b);
    return path;
}
