// The WAV length reader: header fields to seconds, and the operator's messages on bad files.
#include "audiofixtures.h"
#include "msgbox.h"
#include "testenv.h"
#include "wavinfo.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
// RIFF numbers are little-endian; converting explicitly keeps the fixtures the same whatever the
// byte order of the host.
QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
// The size field states the payload alone. A payload of odd length gets a zero byte that the size
// leaves out, since the next chunk must start on an even offset: 301 bytes of payload state 301
// and occupy 302.
QByteArray chunk(const char* id, const QByteArray& payload) {
    QByteArray c = QByteArray(id) + le32(quint32(payload.size())) + payload;
    if (payload.size() % 2)
        c += '\0';
    return c;
}
// Plain PCM (format tag 1) in a 16-byte payload, 24 bytes with the chunk header. Stereo 16-bit at
// 44100 gives 176400 bytes a second and 4 bytes a frame. The product is taken in 64 bits because
// 0xFFFF channels would overflow an int.
QByteArray fmtChunk(int channels, int rate, int bits) {
    return chunk("fmt ", le16(1) + le16(quint16(channels)) + le32(quint32(rate)) +
                             le32(quint32(qint64(rate) * channels * bits / 8)) +
                             le16(quint16(channels * bits / 8)) + le16(quint16(bits)));
}
// A data chunk header stating length bytes, followed by a few bytes of audio.
QByteArray dataChunk(quint32 length) {
    return QByteArray("data") + le32(length) + QByteArray(16, '\0');
}
// The RIFF size counts the form type and the chunks really present, not the length a data chunk
// merely states.
QByteArray riff(const QByteArray& chunks, const char* id = "RIFF", const char* form = "WAVE") {
    return QByteArray(id) + le32(quint32(chunks.size() + 4)) + form + chunks;
}

// The folder and the counter last for the whole process, so each call writes a new file and no
// case overwrites another's.
QString writeWav(const QByteArray& bytes) {
    static const QString dir = TempDir();
    static int n = 0;
    const QString path = dir + QString("/f%1.wav").arg(++n);
    WriteBytes(path, bytes);
    return path;
}

// The same, extended (sparsely) to hold every audio byte its data chunk states.
QString writeWholeWav(const QByteArray& bytes) {
    const QString path = writeWav(bytes);
    // Without a data chunk this is -1 and the file stays as written.
    const qsizetype data = bytes.lastIndexOf("data");
    if (data >= 0 && data + 8 <= bytes.size()) {
        QFile f(path);
        // The 8 bytes are the chunk's identifier and size. The size is read as unsigned, so a
        // stated 3 GiB extends the file instead of turning negative.
        f.resize(data + 8 + qFromLittleEndian<quint32>(bytes.constData() + data + 4));
    }
    return path;
}
} // namespace

TEST(WavInfo, Lengths) {
    // Seconds are the data length over the byte rate: 1764000 / 176400 = 10. The LIST chunk of 30
    // bytes leaves the data chunk at offset 74, the one of 301 pushes it to 346. 0xFFFF channels
    // is -1 in a signed 16-bit field. Headers that give no length must yield 0 without a message.
    struct Case {
        const char* name;
        QByteArray bytes;
        double seconds;
    } cases[] = {
        {"16-bit stereo 44.1 kHz", riff(fmtChunk(2, 44100, 16) + dataChunk(1764000)), 10.0},
        {"8-bit mono 11025 Hz", riff(fmtChunk(1, 11025, 8) + dataChunk(11025)), 1.0},
        {"24-bit stereo 48 kHz", riff(fmtChunk(2, 48000, 24) + dataChunk(288000)), 1.0},
        {"extra chunk before data within 100 bytes",
         riff(fmtChunk(2, 44100, 16) + chunk("LIST", QByteArray(30, 'x')) + dataChunk(176400)),
         1.0},
        {"data chunk found by walking past byte 100",
         riff(fmtChunk(1, 8000, 16) + chunk("LIST", QByteArray(301, 'x')) + dataChunk(32000)), 2.0},
        {"format chunk after a large chunk (broadcast extension)",
         riff(chunk("bext", QByteArray(602, 'b')) + fmtChunk(2, 44100, 16) + dataChunk(352800)),
         2.0},
        {"data length of 3 GiB read as unsigned",
         riff(fmtChunk(2, 48000, 16) + dataChunk(3u << 30)), 3221225472.0 / 48000 / 4},
        {"no data chunk at all", riff(fmtChunk(2, 44100, 16) + chunk("LIST", QByteArray(30, 'x'))),
         0},
        {"0 channels", riff(fmtChunk(0, 44100, 16) + dataChunk(1000)), 0},
        {"0 samples per second", riff(fmtChunk(2, 0, 16) + dataChunk(1000)), 0},
        {"0 bits", riff(fmtChunk(2, 44100, 0) + dataChunk(1000)), 0},
        {"negative channel count", riff(fmtChunk(0xFFFF, 44100, 16) + dataChunk(1000)), 0},
        {"header cut short after the identifiers", riff("fmt " + QByteArray(40, '\0')), 0},
    };
    for (const Case& c : cases) {
        ScriptedBoxes boxes; // no message expected
        EXPECT_DOUBLE_EQ(WavFileSeconds(writeWholeWav(c.bytes)), c.seconds) << c.name;
    }
    ScriptedBoxes boxes;
    EXPECT_NEAR(WavFileSeconds(MakeWav(TempDir(), "a.wav", 0.5, 22050, 1, 16)), 0.5, 1e-9);
}

TEST(WavInfo, Messages) {
    // 12 bytes of RIFF header, 24 of format chunk, 8 of data header and 16 of audio: 60 in all.
    // Cut to 44 it is a full header with no audio, which is refused; TruncatedFiles shows that 45
    // bytes are accepted.
    const QByteArray good = riff(fmtChunk(2, 44100, 16) + dataChunk(1000));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* text;
        const char* title;
    } cases[] = {
        {"44 bytes", good.left(44), "Invalid .WAV file!", ""},
        {"empty", "", "Invalid .WAV file!", ""},
        {"big-endian RIFX", riff(fmtChunk(2, 44100, 16) + dataChunk(1000), "RIFX"),
         "ckID =RIFX\r\nRiffID =WAVE\r\nFourCCckID =fmt ", "Invalid .wav file!"},
        {"not WAVE", riff(fmtChunk(2, 44100, 16) + dataChunk(1000), "RIFF", "AVI "),
         "ckID =RIFF\r\nRiffID =AVI \r\nFourCCckID =fmt ", "Invalid .wav file!"},
        {"no format chunk", riff(chunk("junk", QByteArray(40, '\1')) + dataChunk(1000)),
         "ckID =RIFF\r\nRiffID =WAVE\r\nFourCCckID =", "Invalid .wav file!"},
        {"not RIFF at all", QByteArray(60, '\0'),
         "ckID =????\r\nRiffID =????\r\nFourCCckID =", "Invalid .wav file!"},
    };
    for (const Case& c : cases) {
        ScriptedBoxes boxes;
        // The box must be scripted before the call that raises it.
        boxes.expect(c.text, vbOK, c.title);
        EXPECT_EQ(WavFileSeconds(writeWav(c.bytes)), 0) << c.name;
    }

    const QString missing = TempDir() + "/missing.wav";
    ScriptedBoxes boxes;
    // 2 is ENOENT, the system's error number for a missing file.
    boxes.expect("Error opening file " + missing + "\r\n 2 - No such file or directory");
    EXPECT_EQ(WavFileSeconds(missing), 0);
}

// A recording of more than 2 GiB, as a sparse file: only the header is real.
TEST(WavInfo, LargeSparseFile) {
    const QString path = writeWav(riff(fmtChunk(2, 44100, 16) + dataChunk(0xFFFFFFF0u)));
    QFile f(path);
    // Widened before the addition: in 32 bits 0xFFFFFFF0 + 44 would wrap to 28.
    ASSERT_TRUE(f.resize(qint64(0xFFFFFFF0u) + 44));
    ScriptedBoxes boxes;
    EXPECT_NEAR(WavFileSeconds(path), 4294967280.0 / 176400, 1e-6);
}

// A file cut short lasts as long as the audio it holds, however much its header claims.
TEST(WavInfo, TruncatedFiles) {
    // Dropping the 16 filler bytes makes the audio present equal the file size less 44. The header
    // claims 14112000 / 176400 = 80 seconds.
    const QByteArray header = riff(fmtChunk(2, 44100, 16) + dataChunk(14112000)).left(44);
    // The length follows the smaller of stated and present bytes and is not rounded to whole
    // frames: one byte lasts 1 / 176400 s. The present figure is not capped, so trailing bytes
    // count in it.
    struct Case {
        const char* name;
        qint64 size;    // bytes of the whole file
        double seconds; // what it measures
        qint64 present; // audio bytes behind the header
    } cases[] = {
        {"5,000 bytes of a file claiming 80 s", 5000, 4956.0 / 176400, 4956},
        {"header and no audio", 45, 1.0 / 176400, 1},
        {"complete", 44 + 14112000, 80.0, 14112000},
        {"longer than stated (a trailing chunk)", 44 + 14112000 + 100, 80.0, 14112100},
    };
    for (const Case& c : cases) {
        const QString path = writeWav(header);
        // Cuts nothing here: the file holds 44 bytes and grows to the case's size.
        QFile(path).resize(c.size);
        ScriptedBoxes boxes;
        EXPECT_DOUBLE_EQ(WavFileSeconds(path), c.seconds) << c.name;
        const WavDataBytes extent = WavDataExtent(path);
        EXPECT_EQ(extent.stated, 14112000) << c.name;
        EXPECT_EQ(extent.present, c.present) << c.name;
    }
    EXPECT_EQ(WavDataExtent(writeWav(QByteArray(60, '\0'))).stated, -1); // no header: no figures
}
