// The hand-over from one file of a run to the next, measured where it matters: in the samples
// the device received (SDL's disk driver writes them to a file). The two files must come out
// joined, sample for sample, with nothing between them.
#include "audiofixtures.h"
#include "mp3control.h"
#include "playeroutput.h"
#include "runsequencer.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Set before main, so that the engine opens the disk driver when the first control is made.
const std::string kDeviceFile = [] {
    std::string path = "/tmp/jinglox-handover-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    return path;
}();

// The decoder's own output of a file: interleaved stereo floats.
std::vector<float> Decode(const QString& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path.toStdString();
    if (!f)
        return {};
    EXPECT_EQ(info.channels, 2);
    std::vector<float> samples(size_t(info.frames) * 2);
    samples.resize(size_t(sf_readf_float(f, samples.data(), info.frames)) * 2);
    sf_close(f);
    return samples;
}

qint64 DeviceBytes() {
    return QFileInfo(QString::fromStdString(kDeviceFile)).size();
}

} // namespace

// Two WAV files, two MP3 files made by lame, and a WAV file followed by an MP3 file (one control
// handing over to the other), each pair played back to back by a run.
TEST(HandOver, TwoFilesComeOutJoinedSampleForSample) {
    const QString dir = TempDir();
    const QString a = MakeWav(dir, "a.wav", 0.31, 44100, 2, 16, 440);
    const QString b = MakeWav(dir, "b.wav", 0.27, 44100, 2, 16, 660);
    const QString am = QDir(dir).filePath("a.mp3"), bm = QDir(dir).filePath("b.mp3");
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "128", a, am}), 0);
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "128", b, bm}), 0);

    WaveControl wave;
    Mp3Control mp3;
    PlayerOutput output(&wave, &mp3);
    RunSequencer seq(&output, {});
    QObject::connect(&wave, &WaveControl::Began, [&](quint64 start) { seq.Began(start); });
    QObject::connect(&mp3, &Mp3Control::Began, [&](quint64 start) { seq.Began(start); });
    QObject::connect(&wave, &WaveControl::Ended, [&](quint64 start) { seq.Ended(start); });
    QObject::connect(&mp3, &Mp3Control::Ended, [&](quint64 start) { seq.Ended(start); });

    for (const auto& files : {QStringList{a, b}, QStringList{am, bm}, QStringList{a, bm}}) {
        SCOPED_TRACE(files.join(" then ").toStdString());
        std::vector<float> expected = Decode(files[0]);
        const std::vector<float> second = Decode(files[1]);
        const size_t joint = expected.size();
        expected.insert(expected.end(), second.begin(), second.end());

        const qint64 from = DeviceBytes();
        seq.Begin({false, false, QDir(dir).filePath("Logs"), "cart1", 0}, files, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !seq.Active(); }, 10000));
        // The device keeps writing silence; wait until all of the run has reached the file.
        const qint64 need = from + qint64(expected.size() * sizeof(float)) + 65536;
        ASSERT_TRUE(WaitUntil([&] { return DeviceBytes() > need; }, 10000));

        QFile device(QString::fromStdString(kDeviceFile));
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        device.seek(from);
        const QByteArray raw = device.readAll();
        const auto* got = reinterpret_cast<const float*>(raw.constData());
        const size_t n = size_t(raw.size()) / sizeof(float);
        // Where the first file begins: the first 64 samples that match its start.
        size_t start = 0;
        auto matchesAt = [&](size_t at) {
            for (size_t k = 0; k < 64; ++k)
                if (got[at + k] != expected[k])
                    return false;
            return true;
        };
        while (start + expected.size() <= n && !matchesAt(start))
            start += 2;
        ASSERT_LE(start + expected.size(), n) << "the first file was not found in the output";
        size_t firstDifference = expected.size();
        for (size_t k = 0; k < expected.size(); ++k)
            if (got[start + k] != expected[k]) {
                firstDifference = k;
                break;
            }
        EXPECT_EQ(firstDifference, expected.size())
            << "the output departs from the decoded files at frame " << firstDifference / 2
            << " (the second file begins at frame " << joint / 2 << ")";
    }
    QFile::remove(QString::fromStdString(kDeviceFile));
}
