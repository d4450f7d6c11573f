// The engine's mixing, isolation of a stalled read, and a device lost and back, seen in what the
// device is handed (the capture hook) and in what the controls report.
#include "audioengine.h"
#include "testenv.h"
#include "voice.h"
#include "wavecontrol.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sndfile.h>
#include <thread>
#include <vector>

namespace {

// A WAV holding one level in every sample (exact in 16 bits for multiples of 1/32768), so that
// a sum of two files shows as a level neither holds.
QString LevelWav(const QString& name, double seconds, float level) {
    const QString path = QDir(TempDir()).filePath(name);
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    const std::vector<float> data(size_t(std::lround(seconds * 44100)) * 2, level);
    sf_writef_float(f, data.data(), sf_count_t(data.size() / 2));
    sf_close(f);
    return path;
}

// What the device was handed, counted by level.
struct Capture {
    std::mutex lock;
    std::vector<float> levels; // the distinct levels to count
    std::vector<long> counts;
    long other = 0;
    float lastPeak = 1.0f; // the peak of the latest buffer

    void Reset(std::vector<float> wanted) {
        std::lock_guard<std::mutex> g(lock);
        levels = std::move(wanted);
        counts.assign(levels.size(), 0);
        other = 0;
    }
    long Count(float level) {
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i] == level)
                return counts[i];
        return -1;
    }
    float Peak() {
        std::lock_guard<std::mutex> g(lock);
        return lastPeak;
    }
};
Capture capture;

void Record(AudioOutput, const float* samples, size_t count) {
    std::lock_guard<std::mutex> g(capture.lock);
    float peak = 0;
    for (size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
        if (samples[i] == 0.0f)
            continue;
        size_t k = 0;
        while (k < capture.levels.size() && capture.levels[k] != samples[i])
            ++k;
        if (k < capture.levels.size())
            ++capture.counts[k];
        else
            ++capture.other;
    }
    capture.lastPeak = peak;
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override { AudioEngine::Instance().SetCaptureForTest(Record); }
    void TearDown() override {
        AudioEngine::Instance().SetCaptureForTest(nullptr);
        SetBackgroundReadHook({});
    }
};

// Blocks the reads of one file until opened; a watchdog opens it in the end so that a fault
// shows as a failed expectation, not a hung test.
class Latch {
public:
    void Wait() {
        std::unique_lock<std::mutex> g(m_);
        entered_ = true;
        cv_.wait_for(g, std::chrono::seconds(10), [this] { return open_; });
    }
    void Open() {
        std::lock_guard<std::mutex> g(m_);
        open_ = true;
        cv_.notify_all();
    }
    // The watchdog: opens the latch after a while unless the test did.
    void OpenAfter(std::chrono::seconds wait) {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait_for(g, wait, [this] { return open_; });
        open_ = true;
        cv_.notify_all();
    }
    bool Entered() {
        std::lock_guard<std::mutex> g(m_);
        return entered_;
    }
    bool IsOpen() {
        std::lock_guard<std::mutex> g(m_);
        return open_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false, open_ = false;
};

} // namespace

// Two files that overlap are added sample by sample: 0.25 + 0.125 reaches the device as 0.375,
// and each alone as its own level. A mixer that overwrote would never hand out 0.375.
TEST_F(Engine, OverlappingVoicesAreSummed) {
    const QString a = LevelWav("a.wav", 0.6, 0.25f), b = LevelWav("b.wav", 0.2, 0.125f);
    capture.Reset({0.25f, 0.125f, 0.375f});
    WaveControl first, second;
    ASSERT_FALSE(first.setWaveFileName(a));
    ASSERT_FALSE(second.setWaveFileName(b));
    first.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return first.WavePosition() > 100; }));
    second.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return first.WaveState() == 4 && second.WaveState() == 4; }));

    const long overlap = capture.Count(0.375f);
    EXPECT_EQ(overlap, long(0.2 * 44100) * 2) << "the second file was not added whole";
    EXPECT_EQ(capture.Count(0.25f) + overlap, long(0.6 * 44100) * 2);
    EXPECT_EQ(capture.Count(0.125f), 0);
    EXPECT_EQ(capture.other, 0);
}

// A read that stalls (a network share) holds up only its own file: another file plays whole and
// ends meanwhile, and Stop and release of the stalled one return while its read still waits.
TEST_F(Engine, StalledReadHoldsUpOnlyItsOwnVoice) {
    const QString slow = LevelWav("slow.wav", 3.0, 0.125f), fast = LevelWav("fast.wav", 0.5, 0.25f);
    auto latch = std::make_shared<Latch>();
    std::thread watchdog([latch] { latch->OpenAfter(std::chrono::seconds(8)); });
    SetBackgroundReadHook([latch, slow](const QString& path) {
        if (path == slow)
            latch->Wait();
    });

    WaveControl stalled, playing;
    ASSERT_FALSE(stalled.setWaveFileName(slow));
    stalled.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return latch->Entered(); }));
    // The start returned at once; the stalled file begins only when its read comes back.

    capture.Reset({0.25f, 0.375f});
    ASSERT_FALSE(playing.setWaveFileName(fast));
    playing.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return playing.WaveState() == 4; }));
    EXPECT_FALSE(latch->IsOpen()) << "the file ended only once the other read came back";
    EXPECT_EQ(capture.Count(0.25f), long(0.5 * 44100) * 2) << "the file dropped out";
    EXPECT_EQ(capture.Count(0.375f), 0) << "the stalled file was heard before its read returned";

    stalled.setWaveCommand(4);
    EXPECT_FALSE(latch->IsOpen()) << "Stop waited for the read";
    EXPECT_EQ(stalled.WaveState(), 4);
    stalled.setWaveFileName(QString());
    EXPECT_FALSE(latch->IsOpen()) << "releasing the file waited for the read";

    // The control plays again at once; the late read finds its voice gone.
    ASSERT_FALSE(stalled.setWaveFileName(fast));
    stalled.setWaveCommand(1);
    latch->Open();
    ASSERT_TRUE(WaitUntil([&] { return stalled.WaveState() == 4; }));
    watchdog.join();
}

// A device lost goes on in silence at the device's pace, is reported, and is reopened by the
// retries; the file goes on from where it was and ends as usual.
TEST_F(Engine, LostDeviceIsReportedAndReopenedAtThePosition) {
    AudioEngine& engine = AudioEngine::Instance();
    const QString diagnostics = QDir(TempDir()).filePath("AudioEngine.txt");
    engine.SetDiagnosticsFile(diagnostics);
    engine.SetRetryIntervalForTest(100);
    QSignalSpy trouble(&engine, &AudioEngine::OutputTrouble);
    QSignalSpy restored(&engine, &AudioEngine::OutputRestored);

    WaveControl wave;
    QSignalSpy done(&wave, &WaveControl::WaveDone);
    ASSERT_FALSE(wave.setWaveFileName(LevelWav("long.wav", 2.0, 0.25f)));
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WavePosition() > 200; }));

    engine.SetRefuseDevicesForTest(true);
    engine.SimulateDeviceLossForTest(AudioOutput::Programme);
    ASSERT_TRUE(WaitUntil([&] { return trouble.count() == 1; }));
    EXPECT_TRUE(engine.OutputSilent(AudioOutput::Programme));
    EXPECT_TRUE(engine.ProblemText().contains("Programme")) << engine.ProblemText().toStdString();
    EXPECT_TRUE(trouble.at(0).at(0).toString().contains("was lost"));
    const int lostAt = wave.WavePosition();
    // Silent, but the file moves on in real time.
    ASSERT_TRUE(WaitUntil([&] { return wave.WavePosition() > lostAt + 300; }));
    EXPECT_EQ(wave.WaveState(), 1);

    engine.SetRefuseDevicesForTest(false);
    ASSERT_TRUE(WaitUntil([&] { return restored.count() == 1; }));
    EXPECT_FALSE(engine.OutputSilent(AudioOutput::Programme));
    EXPECT_TRUE(engine.ProblemText().isEmpty());
    EXPECT_GT(wave.WavePosition(), lostAt + 300) << "the file started over on the reopened device";
    ASSERT_TRUE(WaitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(trouble.count(), 1) << "a failed retry was reported again";

    const QString log = QString::fromUtf8(ReadBytes(diagnostics));
    EXPECT_TRUE(
        log.contains("Lost the audio output \"System default\" for Programme, Carts, Preview"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Retry of the audio output \"System default\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("plays again")) << log.toStdString();
    engine.SetRetryIntervalForTest(3000);
}

// A chosen device that is not there: its outputs play on the default with a warning, the others
// are untouched, and choosing the default again ends the notice.
TEST_F(Engine, MissingChosenDeviceFallsBackToTheDefault) {
    AudioEngine& engine = AudioEngine::Instance();
    QSignalSpy trouble(&engine, &AudioEngine::OutputTrouble);
    QSignalSpy health(&engine, &AudioEngine::HealthChanged);
    engine.SetOutputDevice(AudioOutput::Carts, "No Such Device");
    ASSERT_TRUE(WaitUntil([&] { return trouble.count() == 1; }));
    const QString message = trouble.at(0).at(0).toString();
    EXPECT_TRUE(message.contains("\"No Such Device\" for Carts could not be opened"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("the system default output plays instead"));
    EXPECT_EQ(engine.ProblemText(), "Carts on the default output");
    EXPECT_FALSE(engine.OutputSilent(AudioOutput::Carts));

    // Heard: a cart plays through its stream, captured as the Carts output.
    capture.Reset({0.25f});
    WaveControl cart;
    cart.setOutput(AudioOutput::Carts);
    ASSERT_FALSE(cart.setWaveFileName(LevelWav("cart.wav", 0.2, 0.25f)));
    cart.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return cart.WaveState() == 4; }));
    EXPECT_EQ(capture.Count(0.25f), long(0.2 * 44100) * 2);

    engine.SetOutputDevice(AudioOutput::Carts, QString());
    EXPECT_TRUE(engine.ProblemText().isEmpty());
    EXPECT_FALSE(engine.SilentFallback());
    EXPECT_GE(health.count(), 2);
    EXPECT_EQ(trouble.count(), 1);
}
