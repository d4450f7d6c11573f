// The outputs on a real sound server: the programme goes to one null sink and the preview to
// another; each sink's monitor is recorded and must hold its own tone and not the other's.
// scripts/test.sh starts the server (PULSE_SERVER) and asks for it (JINGLOX_REQUIRE_SOUND_SERVER):
// there a missing server fails the test; elsewhere it is skipped with the reason.
#include "audioengine.h"
#include "audiofixtures.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr int Rate = 44100;
const char* const ProgrammeSink = "jinglox_test_programme";
const char* const PreviewSink = "jinglox_test_preview";
const char* const ProgrammeName = "JingloxTestProgramme";
const char* const PreviewName = "JingloxTestPreview";

QString Pactl(const QStringList& args, int* exitCode) {
    QProcess p;
    p.start("pactl", args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// Loads a null sink with a description SDL lists as the device's name; the module's index.
QString LoadNullSink(const char* sink, const char* description) {
    int rc = 0;
    const QString out = Pactl({"load-module", "module-null-sink", QString("sink_name=") + sink,
                               QString("sink_properties=device.description=") + description,
                               "rate=44100", "channels=2"},
                              &rc);
    return rc == 0 ? out : QString();
}

// The level of one frequency in a mono signal (Goertzel), as an amplitude.
double Level(const std::vector<float>& mono, double freq) {
    const double k = 2 * std::cos(2 * M_PI * freq / Rate);
    double s1 = 0, s2 = 0;
    for (float x : mono) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return mono.empty() ? 0 : 2 * std::sqrt(std::max(power, 0.0)) / double(mono.size());
}

std::vector<float> LeftChannel(const QByteArray& raw) {
    const auto* s = reinterpret_cast<const float*>(raw.constData());
    std::vector<float> left(size_t(raw.size()) / (2 * sizeof(float)));
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = s[2 * i];
    return left;
}

class Recorder {
public:
    explicit Recorder(const char* sink) {
        p_.start("parec", {"-d", QString(sink) + ".monitor", "--format=float32le", "--rate=44100",
                           "--channels=2", "--latency-msec=20"});
    }
    // Connected: a null sink's monitor gives samples (silence) from then on.
    bool Recording() { return p_.waitForStarted(5000) && p_.waitForReadyRead(10000); }
    QByteArray Stop() {
        p_.terminate();
        p_.waitForFinished(5000);
        return p_.readAllStandardOutput();
    }

private:
    QProcess p_;
};
} // namespace

TEST(Routing, ProgrammeAndPreviewReachTheirOwnDevices) {
    int rc = 0;
    const QString info = Pactl({"info"}, &rc);
    if (rc != 0 || QStandardPaths::findExecutable("parec").isEmpty()) {
        const std::string why =
            "no PulseAudio server to test on (pactl info: " + info.toStdString() +
            "); scripts/test.sh starts one with the packages of "
            "scripts/setup-debian.sh";
        if (!qEnvironmentVariableIsEmpty("JINGLOX_REQUIRE_SOUND_SERVER"))
            FAIL() << why;
        GTEST_SKIP() << why;
    }
    const QString programmeModule = LoadNullSink(ProgrammeSink, ProgrammeName);
    const QString previewModule = LoadNullSink(PreviewSink, PreviewName);
    ASSERT_FALSE(programmeModule.isEmpty());
    ASSERT_FALSE(previewModule.isEmpty());

    const QString dir = TempDir();
    MakeWav(dir, "programme.wav", 1.0, Rate, 2, 16, 440.0);
    MakeWav(dir, "preview.wav", 1.0, Rate, 2, 16, 1000.0);
    Recorder programmeRec(ProgrammeSink), previewRec(PreviewSink);
    ASSERT_TRUE(programmeRec.Recording());
    ASSERT_TRUE(previewRec.Recording());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "pulseaudio");
    env.insert("ROUTING_DIR", dir);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=RoutingChild.*", "--gtest_also_run_disabled_tests"});
    // Waited for with the event loop running, so that the recorders' output keeps being read:
    // a full pipe would hold parec up and the sinks would drop the rest.
    const bool finished = WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    const std::vector<float> programme = LeftChannel(programmeRec.Stop());
    const std::vector<float> preview = LeftChannel(previewRec.Stop());
    Pactl({"unload-module", programmeModule}, &rc);
    Pactl({"unload-module", previewModule}, &rc);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    // The files are at 0.5; each sink holds its own tone near that and the other's not at all.
    const double p440 = Level(programme, 440), p1000 = Level(programme, 1000);
    const double v440 = Level(preview, 440), v1000 = Level(preview, 1000);
    EXPECT_GT(programme.size(), size_t(Rate)) << "the programme sink recorded too little";
    EXPECT_GT(preview.size(), size_t(Rate)) << "the preview sink recorded too little";
    EXPECT_GT(p440, 0.05) << "the programme tone is missing from its sink";
    EXPECT_GT(v1000, 0.05) << "the preview tone is missing from its sink";
    EXPECT_LT(p1000, p440 / 100) << "the preview is heard on the programme sink";
    EXPECT_LT(v440, v1000 / 100) << "the programme is heard on the preview sink";
}

// Run only as the child of the case above.
TEST(RoutingChild, DISABLED_PlaysProgrammeAndPreview) {
    const QString dir = qEnvironmentVariable("ROUTING_DIR");
    AudioEngine& engine = AudioEngine::Instance();
    ASSERT_EQ(engine.DriverName(), "pulseaudio");
    const QStringList devices = engine.DeviceNames();
    ASSERT_TRUE(devices.contains(ProgrammeName)) << devices.join(", ").toStdString();
    ASSERT_TRUE(devices.contains(PreviewName)) << devices.join(", ").toStdString();
    engine.SetOutputDevice(AudioOutput::Programme, ProgrammeName);
    engine.SetOutputDevice(AudioOutput::Preview, PreviewName);
    ASSERT_FALSE(engine.SilentFallback()) << engine.FallbackReason().toStdString();

    WaveControl programme, preview;
    preview.setOutput(AudioOutput::Preview);
    ASSERT_FALSE(programme.setWaveFileName(dir + "/programme.wav"));
    ASSERT_FALSE(preview.setWaveFileName(dir + "/preview.wav"));
    programme.setWaveCommand(1);
    preview.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return programme.WaveState() == 4 && preview.WaveState() == 4; }));
    // The streams' buffers reach the sinks before the program ends.
    WaitUntil([] { return false; }, 300);
}
