// Where playback lands after a start position or a jump: a file silent for its first 500 ms
// must sound (500 - target) ms after the jump, within 10 ms, whatever its format.
#include "audiotest.h"
#include "testenv.h"
#include "voice.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
constexpr int DeviceRate = 44100;

// Milliseconds of output from a jump to targetMs until the first clear sound; -1 when none.
double OnsetAfterJump(VoiceCore& core, int targetMs) {
    std::lock_guard<std::mutex> lock(core.decodeMutex);
    core.Rewind(std::llround(double(targetMs) * core.fileRate / 1000.0));
    std::vector<float> out(size_t(DeviceRate) * 2);
    size_t total = 0;
    while (total < size_t(DeviceRate)) {
        const size_t got = core.Produce(out.data() + total * 2, size_t(DeviceRate) - total);
        if (got == 0)
            break;
        total += got;
    }
    for (size_t i = 0; i < total; ++i)
        if (std::fabs(out[i * 2]) > 0.2f && std::fabs(out[i * 2 + 1]) > 0.2f)
            return double(i) * 1000.0 / DeviceRate;
    return -1;
}

// Every frame of the file comes out, converted to the device's rate: none lost at the joins of
// the decoded chunks (a lost frame is a click and a drift of the countdowns).
size_t FramesFromStart(VoiceCore& core) {
    std::lock_guard<std::mutex> lock(core.decodeMutex);
    core.Rewind(0);
    std::vector<float> out(4096 * 2);
    size_t total = 0;
    while (size_t got = core.Produce(out.data(), 4096))
        total += got;
    return total;
}
} // namespace

TEST(VoiceDecoding, JumpsLandWithinTenMilliseconds) {
    struct Format {
        const char* what;
        int rate, channels;
        bool mp3;
    };
    const Format formats[] = {
        {"WAV 44.1 kHz stereo", 44100, 2, false},
        {"WAV 48 kHz stereo (resampled)", 48000, 2, false},
        {"WAV 22.05 kHz mono", 22050, 1, false},
        {"MP3 44.1 kHz stereo", 44100, 2, true},
        {"MP3 48 kHz mono", 48000, 1, true},
        {"WAV 32 kHz stereo", 32000, 2, false},
        {"WAV 8 kHz mono", 8000, 1, false},
    };
    const QString dir = TempDir();
    for (const Format& f : formats) {
        SCOPED_TRACE(f.what);
        QString path = MakeOnsetWav(dir, QString("onset%1_%2.wav").arg(f.rate).arg(f.channels), 0.5,
                                    1.0, f.rate, f.channels);
        if (f.mp3) {
            path = EncodeMp3(path, QString("onset%1_%2.mp3").arg(f.rate).arg(f.channels));
            if (path.isEmpty()) {
                ADD_FAILURE() << "lame is needed for the MP3 cases";
                continue;
            }
        }
        PlaybackError error;
        auto core = OpenVoiceCore(path, DeviceRate, &error);
        ASSERT_TRUE(core) << error.Description.toStdString();
        for (const int target : {0, 120, 300, 487}) {
            SCOPED_TRACE(target);
            EXPECT_NEAR(OnsetAfterJump(*core, target), 500 - target, 10.0);
        }
        // Jumping back after the sound started lands as well.
        EXPECT_NEAR(OnsetAfterJump(*core, 250), 250, 10.0);
        const double expected = double(core->fileFrames) * DeviceRate / core->fileRate;
        EXPECT_NEAR(double(FramesFromStart(*core)), expected, 2.0);
    }
}
