/*
 * Writes WAV fixtures with libsndfile and gives tests MP3s of them without running the encoder
 * while a test runs. Before the first test, a global environment encodes a fixed set of WAVs with
 * lame and keeps each MP3's path under the SHA-1 of its WAV's bytes. EncodeMp3 hashes the WAV it
 * is given and copies the MP3 with the same key, so the generators must give identical bytes for
 * identical arguments; file names play no part.
 */
#include "audiotest.h"

#include "audiofixtures.h"
#include "testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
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
    // The phase counts from the onset, so the sine starts at zero there whatever the silence. With
    // 0.5 s of 1.0 s at 44100 Hz, frames 0 to 22049 stay zero and the tone fills 22050 to 44099.
    // An onset at or past the end leaves the file silent.
    for (long i = onset; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i * channels + c)] =
                float(0.5 * std::sin(2 * M_PI * 1000.0 * (i - onset) / rate));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return path;
}

QString MakeNoiseWav(const QString& path, double seconds) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return {};
    // Seeded anew on each call, so equal lengths give equal bytes and thus the same content key.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-9000, 9000);
    std::vector<short> data(size_t(std::lround(seconds * 44100)) * 2);
    for (short& s : data)
        s = short(sample(random));
    // The count is in frames, not samples: 1.0 s is 88200 shorts but 44100 stereo frames.
    sf_writef_short(f, data.data(), sf_count_t(data.size() / 2));
    sf_close(f);
    return path;
}

bool HaveLame() {
    return !QStandardPaths::findExecutable("lame").isEmpty();
}

namespace {
// MP3s made before the first test, by the content of their WAV.
QHash<QByteArray, QString>& Prepared() {
    static QHash<QByteArray, QString> prepared;
    return prepared;
}

QByteArray ContentKey(const QString& path) {
    return QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha1);
}

// Spawned, not forked (RunTool): see testenv.h.
QString Lame(const QString& wavPath, const QString& out) {
    return RunTool("lame", {"--quiet", "-b", "128", wavPath, out}) == 0 ? out : QString();
}

// Every WAV the tests of this program encode, made the same way as the tests make them.
class PrepareMp3s : public ::testing::Environment {
public:
    void SetUp() override {
        // The child processes of a few tests run only their disabled case and encode nothing.
        // They are told by their filter ("...Child.*"): ctest passes
        // --gtest_also_run_disabled_tests to every test it runs.
        if (!HaveLame() || GTEST_FLAG_GET(filter).find("Child.") != std::string::npos)
            return;
        const QDir dir(TempDir());
        QStringList wavs;
        for (double seconds : {0.3, 0.4, 0.5, 1.0, 2.0})
            wavs << MakeWav(dir.path(), QString("tone%1.wav").arg(seconds), seconds);
        wavs << MakeOnsetWav(dir.path(), "onset44100_2.wav", 0.5, 1.0, 44100, 2)
             << MakeOnsetWav(dir.path(), "onset48000_1.wav", 0.5, 1.0, 48000, 1)
             << MakeNoiseWav(dir.filePath("noise.wav"), 1.0);
        for (const QString& wav : wavs) {
            const QString mp3 = Lame(wav, wav + ".mp3");
            // A failed encode leaves no entry, so it surfaces later as a failure in the test that
            // asks for that MP3.
            if (!mp3.isEmpty())
                Prepared().insert(ContentKey(wav), mp3);
        }
    }
};
// Initialised before main, so the environment is registered by the time the tests run. GoogleTest
// owns the object; do not delete it.
const auto* const prepareMp3s = ::testing::AddGlobalTestEnvironment(new PrepareMp3s);
} // namespace

QString EncodeMp3(const QString& wavPath, const QString& mp3Name) {
    if (!HaveLame())
        return {};
    const QString out = QFileInfo(wavPath).dir().filePath(mp3Name);
    const QString prepared = Prepared().value(ContentKey(wavPath));
    if (prepared.isEmpty()) {
        ADD_FAILURE() << "no MP3 was made before the tests for " << wavPath.toStdString()
                      << "; add its WAV to PrepareMp3s";
        return {};
    }
    // QFile::copy refuses to overwrite, so an MP3 left under this name would make it fail.
    QFile::remove(out);
    return QFile::copy(prepared, out) ? out : QString();
}
