// Lengths of files made by common encoders, against their real durations. The encoders (sox,
// lame, ffmpeg) are installed by the setup script; a test is skipped when one is missing.
#include "lengths.h"
#include "msgbox.h"
#include "testenv.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
bool run(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

bool have(const char* program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The duration a decoder gives the MPEG stream (every audio frame, the encoder's delay and
// padding included), in seconds.
double streamSeconds(const QString& path) {
    QString out;
    if (!run("ffprobe",
             {"-v", "error", "-show_entries", "format=duration", "-of",
              "default=noprint_wrappers=1:nokey=1", path},
             &out))
        return -1;
    return out.toDouble();
}

// A five-second tone, the source of every file below.
QString sourceWav(const QString& dir) {
    const QString path = dir + "/source.wav";
    if (!run("sox",
             {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "5", "sine", "440"}))
        return {};
    return path;
}
} // namespace

TEST(RealFiles, WavFromEncoders) {
    if (!have("sox") || !have("ffmpeg"))
        GTEST_SKIP() << "sox or ffmpeg not installed";
    const QString dir = TempDir();
    struct Case {
        const char* name;
        QString program;
        QStringList args;
    } cases[] = {
        {"sox 16-bit stereo",
         "sox",
         {"-n", "-r", "44100", "-c", "2", "-b", "16", "%", "synth", "5", "sine", "440"}},
        {"sox 24-bit extensible format",
         "sox",
         {"-n", "-r", "48000", "-c", "2", "-b", "24", "%", "synth", "5", "sine", "440"}},
        {"sox 8-bit mono",
         "sox",
         {"-n", "-r", "11025", "-c", "1", "-b", "8", "%", "synth", "5", "sine", "440"}},
        {"ffmpeg with a LIST chunk",
         "ffmpeg",
         {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=5", "-ar", "22050",
          "%"}},
    };
    int n = 0;
    for (Case& c : cases) {
        const QString path = dir + QString("/w%1.wav").arg(++n);
        c.args.replaceInStrings("%", path);
        ASSERT_TRUE(run(c.program, c.args)) << c.name;
        ScriptedBoxes boxes;
        EXPECT_NEAR(GetFileLength(path), 5.0, 1e-9) << c.name;
    }
}

// Constant-bitrate files are measured by their first frame (so within a frame of the stream's
// duration); variable-bitrate files by the frame count of their Xing header; a leading tag with a
// picture changes nothing.
TEST(RealFiles, Mp3FromLame) {
    if (!have("sox") || !have("lame") || !have("ffprobe"))
        GTEST_SKIP() << "sox, lame or ffprobe not installed";
    const QString dir = TempDir();
    const QString source = sourceWav(dir);
    ASSERT_FALSE(source.isEmpty());
    // A picture whose bytes hold 0xFF, as every JPEG does.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 20000; ++i)
        png += char((i * 37) & 0xFF);
    WriteBytes(dir + "/cover.png", png);

    struct Case {
        const char* name;
        QStringList args;
        double frameSeconds;
    } cases[] = {
        {"CBR 128k 44.1k", {"-b", "128"}, 1152 / 44100.0},
        {"MPEG 2 64k 22.05k", {"-b", "64", "--resample", "22.05"}, 576 / 22050.0},
        {"MPEG 2.5 32k 11.025k", {"-b", "32", "--resample", "11.025"}, 576 / 11025.0},
        {"VBR with Xing header", {"-V", "2"}, 1152 / 44100.0},
        {"MPEG 2 VBR", {"-V", "5", "--resample", "24"}, 576 / 24000.0},
        {"CBR with ID3v2 tag and picture",
         {"-b", "128", "--add-id3v2", "--tt", "Top of the hour", "--ti", dir + "/cover.png"},
         1152 / 44100.0},
        {"VBR with ID3v2 tag, picture and ID3v1 tag",
         {"-V", "4", "--add-id3v2", "--tt", "Liner", "--ti", dir + "/cover.png"},
         1152 / 44100.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir + QString("/m%1.mp3").arg(++n);
        ASSERT_TRUE(run("lame", QStringList{"--quiet"} + c.args + QStringList{source, path}))
            << c.name;
        const double stream = streamSeconds(path);
        ScriptedBoxes boxes;
        const double ours = GetFileLength(path);
        EXPECT_NEAR(ours, stream, c.frameSeconds + 0.001) << c.name;
        // The stream holds the encoder's delay and padding, at most two frames more.
        EXPECT_NEAR(ours, 5.0, 3 * c.frameSeconds) << c.name;
    }
}
