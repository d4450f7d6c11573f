// What reaches the device is what the file holds. A child process plays real files through SDL's
// disk driver, which writes every sample the device receives to a file; this process then finds
// each file's samples in that stream. Files at the device's rate and layout must come out
// unchanged, sample for sample; a file at another rate must keep its length and its pitch.
#include "audioengine.h"
#include "audiofixtures.h"
#include "audiotest.h"
#include "mp3control.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <vector>

namespace {

constexpr int DeviceRate = 44100;

std::vector<float> DecodeStereo(const QString& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f || info.channels != 2)
        return {};
    std::vector<float> data(size_t(info.frames) * 2);
    data.resize(size_t(sf_readf_float(f, data.data(), info.frames)) * 2);
    sf_close(f);
    return data;
}

std::vector<float> ReadDeviceStream(const QString& path) {
    const QByteArray bytes = ReadBytes(path);
    std::vector<float> out(size_t(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
    return out;
}

// The index in out (a sample index, on a frame boundary) where the samples of ref begin, found
// by ref's first loud frame; -1 when they are nowhere.
long FindStart(const std::vector<float>& out, const std::vector<float>& ref, size_t from) {
    size_t loud = 0;
    while (loud + 1 < ref.size() && std::fabs(ref[loud]) < 0.05f &&
           std::fabs(ref[loud + 1]) < 0.05f)
        loud += 2;
    for (size_t i = from + loud; i + 1 < out.size(); i += 2)
        if (out[i] == ref[loud] && out[i + 1] == ref[loud + 1] && i >= loud)
            return long(i - loud);
    return -1;
}

// Largest difference between ref and out from start on.
float MaxDifference(const std::vector<float>& out, long start, const std::vector<float>& ref) {
    float worst = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        const size_t at = size_t(start) + i;
        worst = std::max(worst, at < out.size() ? std::fabs(out[at] - ref[i]) : 1.0f);
    }
    return worst;
}

} // namespace

TEST(Fidelity, DeviceReceivesTheFilesSamples) {
    const QString dir = TempDir();
    const QString wav = MakeNoiseWav(QDir(dir).filePath("noise.wav"), 1.0);
    const QString mp3 = EncodeMp3(wav, "noise.mp3");
    const QString tone = MakeWav(dir, "tone48k.wav", 1.0, 48000, 1, 16, 1000.0);
    ASSERT_FALSE(wav.isEmpty());
    ASSERT_FALSE(tone.isEmpty());
    if (mp3.isEmpty())
        GTEST_SKIP() << "lame is not installed";
    const QString raw = QDir(dir).filePath("device.raw");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", raw);
    env.insert("FIDELITY_DIR", dir);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FidelityChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    const std::vector<float> out = ReadDeviceStream(raw);

    // The WAV at the device's rate: every sample unchanged.
    const std::vector<float> wavRef = DecodeStereo(wav);
    ASSERT_EQ(wavRef.size(), size_t(2 * DeviceRate));
    const long wavAt = FindStart(out, wavRef, 0);
    ASSERT_GE(wavAt, 0) << "the WAV's samples are not in the device stream";
    EXPECT_EQ(MaxDifference(out, wavAt, wavRef), 0.0f);

    // The MP3: exactly what the decoder gives, from its first frame to its last.
    const std::vector<float> mp3Ref = DecodeStereo(mp3);
    ASSERT_FALSE(mp3Ref.empty());
    const long mp3At = FindStart(out, mp3Ref, size_t(wavAt) + wavRef.size());
    ASSERT_GE(mp3At, 0) << "the MP3's samples are not in the device stream";
    EXPECT_EQ(MaxDifference(out, mp3At, mp3Ref), 0.0f);

    // The 48 kHz mono tone: converted to 44.1 kHz on both channels, one second long, 1 kHz.
    size_t from = size_t(mp3At) + mp3Ref.size();
    while (from < out.size() && std::fabs(out[from]) < 0.05f)
        ++from;
    from -= from % 2;
    size_t to = from;
    long crossings = 0;
    float channelDifference = 0;
    for (size_t i = from; i + 3 < out.size(); i += 2) {
        // The tone has ended where a whole millisecond stays quiet.
        bool quiet = true;
        for (size_t k = i; k < std::min(out.size(), i + 2 * 44) && quiet; k += 2)
            quiet = std::fabs(out[k]) < 0.05f;
        if (quiet)
            break;
        to = i + 2;
        channelDifference = std::max(channelDifference, std::fabs(out[i] - out[i + 1]));
        if ((out[i] < 0) != (out[i + 2] < 0))
            ++crossings;
    }
    const double seconds = double(to - from) / 2 / DeviceRate;
    EXPECT_NEAR(seconds, 1.0, 0.005);
    EXPECT_NEAR(double(crossings) / 2 / seconds, 1000.0, 2.0);
    EXPECT_EQ(channelDifference, 0.0f);
}

// Run only as the child of the case above.
TEST(FidelityChild, DISABLED_PlaysTheFiles) {
    const QDir dir(qEnvironmentVariable("FIDELITY_DIR"));
    ASSERT_EQ(AudioEngine::Instance().DriverName(), "disk");
    ASSERT_EQ(AudioEngine::Instance().SampleRate(), DeviceRate);

    WaveControl wave;
    ASSERT_FALSE(wave.setWaveFileName(dir.filePath("noise.wav")));
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }, 10000));

    Mp3Control mp3;
    ASSERT_FALSE(mp3.Mp3Open(dir.filePath("noise.mp3")));
    mp3.Mp3Play();
    ASSERT_TRUE(WaitUntil([&] { return !mp3.Mp3Playing(); }, 10000));
    mp3.Mp3Close();

    ASSERT_FALSE(wave.setWaveFileName(dir.filePath("tone48k.wav")));
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }, 10000));
    // A little silence behind the last file, so that it is written out whole.
    WaitUntil([] { return false; }, 200);
}
