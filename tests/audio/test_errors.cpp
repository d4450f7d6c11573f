// Files that cannot be played: the open reports a number and a description, nothing crashes,
// and the control stays stopped with nothing loaded.
#include "audiofixtures.h"
#include "audiotest.h"
#include "mp3control.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct BadFile {
    const char* what;
    QString name;
    QByteArray bytes; // written unless the case makes the path itself
    int number;
};

QString Prepare(const QString& dir, const BadFile& bad) {
    const QString path = QDir(dir).filePath(bad.name);
    const QString what = bad.what;
    if (what == "missing")
        return path;
    if (what == "directory")
        QDir(dir).mkdir(bad.name);
    else if (what == "pipe")
        mkfifo(QFile::encodeName(path).constData(), 0644);
    else
        WriteBytes(path, bad.bytes);
    return path;
}
} // namespace

TEST(PlaybackErrors, BadFilesAreRefusedByBothControls) {
    const QByteArray wav = WavBytes(0.2);
    QByteArray noData = wav.left(36); // RIFF header and fmt chunk, no data chunk
    QByteArray mp3Garbage(4000, '\0');
    for (int i = 0; i < mp3Garbage.size(); ++i)
        mp3Garbage[i] = char((i * 7919) % 251);
    const BadFile cases[] = {
        {"missing", "gone.wav", {}, 53},
        {"directory", "folder.wav", {}, 75},
        {"pipe", "pipe.wav", {}, 75},
        {"empty", "empty.wav", {}, 321},
        {"text", "notes.wav", "These are not the samples you are looking for.\r\n", 321},
        {"header cut short", "cut.wav", wav.left(30), 321},
        {"no data chunk", "nodata.wav", noData, 321},
        {"garbage named mp3", "noise.mp3", mp3Garbage, 321},
        {"empty mp3", "empty.mp3", {}, 321},
    };
    const QString dir = TempDir();
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.what);
        const QString path = Prepare(dir, bad);

        WaveControl wave;
        const PlaybackError e = wave.setWaveFileName(path);
        EXPECT_EQ(e.Number, bad.number);
        EXPECT_FALSE(e.Description.isEmpty());
        EXPECT_EQ(wave.WaveFileName(), "");
        EXPECT_EQ(wave.WaveLength(), 0);
        wave.setWaveCommand(1);
        EXPECT_EQ(wave.WaveState(), 4);

        Mp3Control mp3;
        const PlaybackError m = mp3.Mp3Open(path);
        EXPECT_EQ(m.Number, bad.number);
        EXPECT_FALSE(m.Description.isEmpty());
        mp3.Mp3Play();
        EXPECT_FALSE(mp3.Mp3Playing());
        EXPECT_EQ(mp3.Mp3Length(), 0);
    }
}

// A file that fails to open releases what was loaded before.
TEST(PlaybackErrors, FailedOpenReleasesThePreviousFile) {
    const QString dir = TempDir();
    const QString good = MakeWav(dir, "good.wav", 1.0);
    WaveControl wave;
    wave.setWaveFileName(good);
    wave.setWaveCommand(1);
    EXPECT_TRUE(wave.setWaveFileName(QDir(dir).filePath("missing.wav")));
    EXPECT_EQ(wave.WaveState(), 4);
    EXPECT_EQ(wave.WaveFileName(), "");
}

TEST(PlaybackErrors, UnreadableFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    const QString path = MakeWav(TempDir(), "locked.wav", 0.2);
    chmod(QFile::encodeName(path).constData(), 0);
    WaveControl wave;
    const PlaybackError e = wave.setWaveFileName(path);
    EXPECT_EQ(e.Number, 70);
    EXPECT_EQ(wave.WaveState(), 4);
}

// A WAV whose data stops before its header says plays the audio that is there, and says so in
// its length.
TEST(PlaybackErrors, WavDataCutShortPlaysWhatIsThere) {
    const QByteArray full = WavBytes(0.4);
    const QString path = QDir(TempDir()).filePath("short.wav");
    WriteBytes(path, full.left(44 + 44100 * 4 / 5)); // 0.2 s of the 0.4 s
    WaveControl wave;
    ASSERT_FALSE(wave.setWaveFileName(path));
    EXPECT_EQ(wave.WaveLength(), 200);
    wave.setWaveCommand(1);
    EXPECT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }));
}
