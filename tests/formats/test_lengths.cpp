// File lengths by extension, list totals and the total of a whole AutoCart file.
#include "audiofixtures.h"
#include "autocart.h"
#include "decodedlength.h"
#include "lengths.h"
#include "mp3fixtures.h"
#include "msgbox.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// A directory with a 1-second WAV, a 2-second WAV and an MP3 of 100 frames at 128 kbit/s.
struct Files {
    QString dir = TempDir();
    QString wav1 = MakeWav(dir, "one.wav", 1.0, 8000, 1, 16, 0);
    QString wav2 = MakeWav(dir, "two.WAV", 2.0, 8000, 1, 8, 0);
    QString mp3 = dir + "/hundred.Mp3";
    QString missing = dir + "/gone.wav";
    double mp3Seconds = 100 * 1152 / 44100.0;
    Files() { WriteBytes(mp3, Mp3Frame(Mp3FrameHeader(3, 1, 9, 0), 417 * 100)); }
};
} // namespace

TEST(Lengths, GetFileLengthByExtension) {
    Files f;
    ScriptedBoxes boxes;
    for (LengthCopy copy : {LengthCopy::Player, LengthCopy::Editor}) {
        EXPECT_DOUBLE_EQ(GetFileLength(f.wav1, copy), 1.0);
        EXPECT_DOUBLE_EQ(GetFileLength(f.wav2, copy), 2.0);
        EXPECT_DOUBLE_EQ(GetFileLength(f.mp3, copy), 2.612); // whole milliseconds
    }
    // Only the last three characters count: no dot needed, anything else is 0.
    const QString noDot = f.dir + "/clipwav";
    QFile::copy(f.wav1, noDot);
    QFile::copy(f.wav1, f.dir + "/song.m4a");
    EXPECT_DOUBLE_EQ(GetFileLength(noDot), 1.0);
    EXPECT_EQ(GetFileLength(f.dir + "/song.m4a"), 0);
    EXPECT_EQ(GetFileLength(f.dir + "/song.m4a", LengthCopy::Editor), 0);
    // The player does not even open a missing file; the editor's reader reports it.
    EXPECT_EQ(GetFileLength(f.missing), 0);
    boxes.expect("Error opening file " + f.missing + "\r\n 2 - No such file or directory");
    EXPECT_EQ(GetFileLength(f.missing, LengthCopy::Editor), 0);
}

// Names that are no regular file: a directory, a pipe (which must not stop the program), a hidden
// file, a name in other letter case than on the disk.
TEST(Lengths, GetFileLengthOfOddNames) {
    Files f;
    ScriptedBoxes boxes;
    QDir(f.dir).mkdir("folder.wav");
    const QString pipe = f.dir + "/pipe.wav";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile::copy(f.wav1, f.dir + "/.hidden.wav");
    EXPECT_EQ(GetFileLength(f.dir + "/folder.wav"), 0);
    EXPECT_EQ(GetFileLength(pipe), 0);
    EXPECT_EQ(GetFileLength(f.dir + "/.hidden.wav"), 0);
    EXPECT_DOUBLE_EQ(GetFileLength(f.dir + "/ONE.Wav"), 1.0);
    // A NUL would cut the path at one.wav: such an entry names no file.
    for (LengthCopy copy : {LengthCopy::Player, LengthCopy::Editor})
        EXPECT_EQ(GetFileLength(f.wav1 + QChar(0) + ".wav", copy), 0);
    EXPECT_DOUBLE_EQ(GetFileLength(f.dir + "/ONE.Wav", LengthCopy::Editor), 1.0);
    EXPECT_DOUBLE_EQ(GetFileLength(f.dir + "/.hidden.wav", LengthCopy::Editor), 1.0);
    boxes.expect("Error opening file " + f.dir + "/folder.wav\r\n 21 - Is a directory");
    EXPECT_EQ(GetFileLength(f.dir + "/folder.wav", LengthCopy::Editor), 0);
}

TEST(Lengths, ListTotalTimeOverPaths) {
    Files f;
    ScriptedBoxes boxes;
    const QStringList list{f.wav1, f.missing, f.wav2, f.mp3};
    int calls = 0;
    auto count = [&] { ++calls; };
    EXPECT_FLOAT_EQ(ListTotalTime(list, 4, LengthCopy::Player, count), 5612.0f);
    EXPECT_EQ(calls, 4); // after every entry, missing ones included
    EXPECT_FLOAT_EQ(ListTotalTime(list, 4, LengthCopy::Editor), 5.612f);
    EXPECT_FLOAT_EQ(ListTotalTime(list, 3), 3000.0f); // subtotal up to the selected entry
    EXPECT_EQ(ListTotalTime(list, 0), 0.0f);
    EXPECT_EQ(ListTotalTime(QStringList{}, 3), 0.0f);
    EXPECT_EQ(ListTotalTime(QStringList{f.missing, f.missing}, 2), 0.0f);
    EXPECT_FLOAT_EQ(ListTotalTime(list, 9), 5612.0f); // entries past the end count nothing
}

// The sum is rounded to single precision after each addition, not each length before it: past
// 2^25 ms single precision steps by 4 ms, and a length a hair above 2 ms must then round the sum
// up, where a length rounded first to exactly 2 ms would leave a tie that rounds it down.
TEST(Lengths, ListTotalTimeRoundsTheSumOnly) {
    const QString dir = TempDir();
    // 8-bit mono headers: the stated data length over the stated rate is the length.
    const auto header = [&](const QString& name, quint32 rate, quint32 dataLength) {
        QByteArray b = WavBytes(0.01, 8000, 1, 8, 0);
        qToLittleEndian(rate, b.data() + 24);
        qToLittleEndian(dataLength, b.data() + 40);
        WriteBytes(dir + "/" + name, b);
        QFile(dir + "/" + name).resize(44 + dataLength); // sparse: the audio it states is there
        return dir + "/" + name;
    };
    const QStringList list{header("long.wav", 1000, 33554432),        // 33554432 ms
                           header("short.wav", 1999999950, 4000000)}; // 2.00000005 ms
    ScriptedBoxes boxes;
    EXPECT_EQ(ListTotalTime(list, 2), 33554436.0f);
    QListWidget widget;
    widget.addItems(list);
    EXPECT_EQ(ListTotalTime(&widget, 2), 33554436.0f);
}

TEST(Lengths, ListTotalTimeOverListWidget) {
    Files f;
    ScriptedBoxes boxes;
    QListWidget list;
    EXPECT_EQ(ListTotalTime(&list, 0), 0.0f);
    list.addItems({f.wav1, f.wav2, f.missing});
    EXPECT_FLOAT_EQ(ListTotalTime(&list, 3), 3000.0f);
    EXPECT_FLOAT_EQ(ListTotalTime(&list, 3, LengthCopy::Editor), 3.0f);
    EXPECT_EQ(ListTotalTime(&list, 0), 0.0f);

    // Events run between entries, and each entry is read when its turn comes: a change made
    // by an event during the total is seen.
    QTimer::singleShot(0, &list, [&] { list.item(2)->setText(f.mp3); });
    EXPECT_FLOAT_EQ(ListTotalTime(&list, 3), 5612.0f);
    // Entries removed meanwhile are skipped; the total is not aborted.
    QTimer::singleShot(0, &list, [&] { list.clear(); });
    EXPECT_FLOAT_EQ(ListTotalTime(&list, 3), 1000.0f);
}

TEST(Lengths, GetAutoCartLength) {
    Files f;
    ScriptedBoxes boxes;
    const QString acr = f.dir + "/show.acr";
    // Entries outside groups count, missing files and other types count 0, "[END]" in any case
    // ends the total.
    WriteBytes(acr, "[Jinglox AutoCart File]\r\n" + f.wav1.toUtf8() + "\r\n[Group 1]\r\n" +
                        f.wav2.toUtf8() + "\r\n" + f.missing.toUtf8() + "\r\n\r\n[Group 2]\r\n" +
                        f.mp3.toUtf8() + "\r\n/x/readme.txt\r\n\r\n[end]\r\n" + f.wav1.toUtf8() +
                        "\r\n");
    EXPECT_DOUBLE_EQ(GetAutoCartLength(acr), 3.0 + 2.612);
    EXPECT_EQ(GetAutoCartLength(f.dir + "/none.acr"), 0);
    WriteBytes(acr, "");
    EXPECT_EQ(GetAutoCartLength(acr), 0);
}

// FLAC, Ogg Vorbis and Opus are measured by the decoder, in both copies, to the frame.
TEST(Lengths, DecodedFormats) {
    const QString dir = TempDir();
    ScriptedBoxes boxes;
    for (const char* name : {"a.flac", "b.OGG", "c.opus"}) {
        const QString path = MakeEncoded(dir, name, 0.75);
        ASSERT_FALSE(path.isEmpty()) << name;
        EXPECT_DOUBLE_EQ(GetFileLength(path), 0.75) << name;
        EXPECT_DOUBLE_EQ(GetFileLength(path, LengthCopy::Editor), 0.75) << name;
    }
    WriteBytes(dir + "/fake.flac", "not a FLAC stream");
    EXPECT_EQ(GetFileLength(dir + "/fake.flac"), 0);
}

// What a list takes: audio the decoder opens, by a name of a known kind; nothing else, and no
// message while deciding.
TEST(Lengths, PlayableAudio) {
    const QString dir = TempDir();
    Files f;
    const QString cut = MakeWav(dir, "cut.wav", 2.0);
    QFile(cut).resize(5000);
    WriteBytes(dir + "/text.wav", QByteArray(200, 'x'));
    WriteBytes(dir + "/header-only.wav", WavBytes(0).left(44));
    WriteBytes(dir + "/notes.txt", "hello");
    QFile::copy(f.wav1, dir + "/tone.txt");
    // An MP3 the decoder reads: frames of an encoder, not hand-made headers.
    const QString mp3 = dir + "/tone.mp3";
    ASSERT_EQ(QProcess::execute("lame", {"--quiet", f.wav1, mp3}), 0) << "lame failed";
    struct Case {
        QString path;
        bool playable;
    } cases[] = {
        {f.wav1, true},
        {mp3, true},
        {MakeEncoded(dir, "a.flac", 0.1), true},
        {MakeEncoded(dir, "a.ogg", 0.1), true},
        {MakeEncoded(dir, "a.opus", 0.1), true},
        {cut, true}, // what is there plays
        {dir + "/text.wav", false},
        {dir + "/header-only.wav", false},
        {dir + "/notes.txt", false},
        {dir + "/tone.txt", false}, // audio, but under no name a list takes
        {f.missing, false},
        {dir, false},
    };
    ScriptedBoxes boxes;
    for (const Case& c : cases)
        EXPECT_EQ(IsPlayableAudio(c.path), c.playable) << qPrintable(c.path);
}
