#include "audiotest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <sndfile.h>
#include <vector>

QString MakeOnsetWav(const QString& dir, const QString& name, double silenceSeconds,
                     double totalSeconds, int rate, int channels) {
    const QString path = QDir(dir).filePath(name);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return {};
    const long frames = std::lround(totalSeconds * rate);
    const long onset = std::lround(silenceSeconds * rate);
    std::vector<float> data(size_t(frames) * size_t(channels), 0.0f);
    for (long i = onset; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i * channels + c)] =
                float(0.5 * std::sin(2 * M_PI * 1000.0 * (i - onset) / rate));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

bool HaveLame() {
    return !QStandardPaths::findExecutable("lame").isEmpty();
}

QString EncodeMp3(const QString& wavPath, const QString& mp3Name) {
    if (!HaveLame())
        return {};
    const QString out = QFileInfo(wavPath).dir().filePath(mp3Name);
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "128", wavPath, out});
    if (!lame.waitForFinished(30000) || lame.exitCode() != 0)
        return {};
    return out;
}
