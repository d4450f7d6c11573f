// The MP3 length reader on hand-made frames and tags.
#include "global.h"
#include "mp3fixtures.h"
#include "mp3time.h"
#include "msgbox.h"
#include "testenv.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// Every call writes a new file, f1.mp3, f2.mp3 and so on, in one directory kept for the whole run,
// so no case can read the bytes of an earlier one.
QString writeMp3(const QByteArray& bytes) {
    static const QString dir = TempDir();
    static int n = 0;
    const QString path = dir + QString("/f%1.mp3").arg(++n);
    WriteBytes(path, bytes);
    return path;
}

// The reader's answer: whole frames of the first frame's length, rounded half to even.
int expectedMs(qint64 audioBytes, int frameLength, int samplesPerFrame, int rate) {
    // The integer division drops a partial last frame and must come before the multiplication. In
    // the first case below, 4799872 / 417 gives 11510 frames; times 1152 samples at 44100 Hz that
    // is 300669.39 ms, so 300669. The VBR test passes a frame count with a frame length of 1,
    // which leaves the count as it is.
    return int(std::nearbyint(1000.0 * double(audioBytes / frameLength * samplesPerFrame) / rate));
}

// Bit values of the header fields.
constexpr int V1 = 3, V2 = 2, V25 = 0, VReserved = 1;
constexpr int L1 = 3, L2 = 2, L3 = 1, LReserved = 0;

// 144 x 128000 / 44100 is 417.96, cut to 417. The padding bit adds one byte, hence the 418 in the
// padded case.
const QByteArray kCbr128 = Mp3FrameHeader(V1, L3, 9, 0); // 128 kbit/s, 44100 Hz: 417 bytes
} // namespace

// The Layer III cases of MPEG 2 and 2.5 pair 1152 samples with a length from the factor 144: 144 x
// 64000 / 22050 gives 417 bytes. A real frame there has about half of both, so the time comes out
// the same. In the last case the 31999 zero bytes before the frame count as audio too: 36169 / 417
// gives 86 frames or 2247 ms, not the 261 ms of ten frames.
TEST(Mp3Time, FrameHeaderFormula) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int ms;
    } cases[] = {
        {"MPEG 1 Layer III 128k 44.1k with a trailing tag (4,800,000 bytes)",
         Mp3Frame(kCbr128, 4800000 - 128) + Id3v1Tag(), 300669},
        {"without a trailing tag the last 128 bytes are audio", Mp3Frame(kCbr128, 4800000),
         expectedMs(4800000, 417, 1152, 44100)},
        {"padding bit in the first frame", Mp3Frame(Mp3FrameHeader(V1, L3, 9, 0, true), 418 * 100),
         expectedMs(418 * 100, 418, 1152, 44100)},
        {"MPEG 2 Layer III 64k 22.05k", Mp3Frame(Mp3FrameHeader(V2, L3, 8, 0), 417 * 200),
         expectedMs(417 * 200, 417, 1152, 22050)},
        {"MPEG 2.5 Layer III 8k 8 kHz", Mp3Frame(Mp3FrameHeader(V25, L3, 1, 2), 144 * 50),
         expectedMs(144 * 50, 144, 1152, 8000)},
        {"MPEG 1 Layer II 192k 48k", Mp3Frame(Mp3FrameHeader(V1, L2, 10, 1), 576 * 100),
         expectedMs(576 * 100, 576, 1152, 48000)},
        // Layer I: (floor(12000 x 128 / 44100) + padding) x 4 = (34 + 1) x 4 = 140 bytes.
        {"MPEG 1 Layer I 128k 44.1k padded",
         Mp3Frame(Mp3FrameHeader(V1, L1, 4, 0, true), 140 * 100),
         expectedMs(140 * 100, 140, 384, 44100)},
        {"MPEG 2 Layer I 256k 24k", Mp3Frame(Mp3FrameHeader(V2, L1, 14, 1), 128 * 4 * 10),
         expectedMs(128 * 4 * 10, 128 * 4, 384, 24000)},
        {"bitrate index 0 (free format)", Mp3Frame(Mp3FrameHeader(V1, L3, 0, 0, true), 10000), 0},
        {"bitrate index 15", Mp3Frame(Mp3FrameHeader(V1, L3, 15, 0), 10000), 0},
        {"reserved version", Mp3Frame(Mp3FrameHeader(VReserved, L3, 9, 0), 10000), 0},
        {"reserved sample rate", Mp3Frame(Mp3FrameHeader(V1, L3, 9, 3), 10000), 0},
        {"reserved layer", Mp3Frame(Mp3FrameHeader(V1, LReserved, 9, 0), 10000), 0},
        {"shorter than one frame", Mp3Frame(kCbr128, 400), 0},
        {"header only", kCbr128, 0},
        {"first frame found up to byte 32000",
         QByteArray(31999, '\0') + Mp3Frame(kCbr128, 417 * 10),
         expectedMs(31999 + 417 * 10, 417, 1152, 44100)},
    };
    // An unusable header gives 0 with either flag, and no message is scripted for it, unlike the
    // cases further down where no frame is found.
    for (const Case& c : cases) {
        ScriptedBoxes boxes;
        const QString path = writeMp3(c.bytes);
        EXPECT_EQ(Mp3FileMilliseconds(path, false), c.ms) << c.name;
        EXPECT_EQ(Mp3FileMilliseconds(path, true), c.ms) << c.name;
    }
}

// A leading ID3v2 tag is stepped over: its bytes are no audio, and a 0xFF byte inside it (a
// picture, UTF-16 text) is not taken for a frame.
TEST(Mp3Time, LeadingId3v2Tag) {
    // 1000 frames last 26122 ms. If the 2000-byte tag were counted, four more frames would make it
    // 26227 ms. Zero bytes between tag and frame do count: 417 of them make 1001 frames, 26149 ms.
    const QByteArray frames = Mp3Frame(kCbr128, 417 * 1000);
    // The 300000-byte tag reaches far beyond the 32000 bytes searched for a frame, so the search
    // has to begin behind the tag, not at the start of the file.
    struct Case {
        const char* name;
        QByteArray tag;
        int audioBytes; // what counts as audio: the frames, and anything between tag and frame
    } cases[] = {
        {"text tag", Id3v2Tag(2000), 417 * 1000},
        {"tag with picture bytes", Id3v2Tag(2000, char(0xFF)), 417 * 1000},
        {"tag larger than the search area", Id3v2Tag(300000, char(0xFF)), 417 * 1000},
        {"version 2.4 tag with footer", Id3v2Tag(500, char(0xFF), 4, true), 417 * 1000},
        {"zero padding after the tag", Id3v2Tag(100) + QByteArray(417, '\0'), 417 * 1001},
    };
    for (const Case& c : cases) {
        ScriptedBoxes boxes;
        EXPECT_EQ(Mp3FileMilliseconds(writeMp3(c.tag + frames + Id3v1Tag()), true),
                  expectedMs(c.audioBytes, 417, 1152, 44100))
            << c.name;
    }
}

// Two failures are told apart: no 0xFF within the 32000 bytes searched, and a first 0xFF whose
// next byte does not complete the sync. The search gives up at that first 0xFF, so the valid frame
// behind it in two of the cases is not reached.
TEST(Mp3Time, NoFrameMessages) {
    QByteArray badTag = Id3v2Tag(50);
    badTag[6] = char(0x80); // not a valid tag size: the tag is not stepped over
    // Byte 20 lies in the tag body, past the ten header bytes, so the search meets this 0xFF
    // before the real frame.
    badTag[20] = char(0xFF);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* editorText;
    } cases[] = {
        {"100 zero bytes", QByteArray(100, '\0'), "Frame header not found."},
        {"first 0xFF after byte 32000", QByteArray(32000, '\0') + Mp3Frame(kCbr128, 4170),
         "Frame header not found."},
        {"0xFF not followed by a frame sync", QByteArray("\0\xFF\x10", 3) + Mp3Frame(kCbr128, 4170),
         "Frame header not found (Second Check)"},
        {"0xFF inside a damaged tag", badTag + Mp3Frame(kCbr128, 4170),
         "Frame header not found (Second Check)"},
        {"tag stated longer than the file", Id3v2Tag(1000).left(500), "Frame header not found."},
        {"0xFF as the last byte", QByteArray(10, '\0') + '\xFF',
         "Frame header not found (Second Check)"},
        {"empty file", QByteArray(), "Frame header not found."},
    };
    // The inner block ends the life of the first ScriptedBoxes before the second, which has a text
    // to expect, is made.
    for (const Case& c : cases) {
        const QString path = writeMp3(c.bytes);
        {
            ScriptedBoxes boxes; // the player's copy says nothing
            EXPECT_EQ(Mp3FileMilliseconds(path, false), 0) << c.name;
        }
        ScriptedBoxes boxes;
        boxes.expect(QString(c.editorText) + NewLine + path); // the file is named for the operator
        EXPECT_EQ(Mp3FileMilliseconds(path, true), 0) << c.name;
    }
    // A missing file gives 0 with no message scripted, even with the editor's flag.
    ScriptedBoxes boxes;
    EXPECT_EQ(Mp3FileMilliseconds(TempDir() + "/missing.mp3", true), 0);
}

// A variable-bitrate file is measured by the frame count of its Xing or VBRI header; an "Info"
// header (constant bitrate) is not used.
TEST(Mp3Time, VbrHeaders) {
    // Together with the first frame these make 100 frames, 2612 ms. A header count of 5000 means
    // 130612 ms, so the result shows which of the two was used.
    const QByteArray rest = Mp3Frame(kCbr128, 417 * 99);
    // The Xing header lies behind the side information, whose size depends on the version and on
    // mono or stereo, and a CRC word moves it further; the cases vary all three. MPEG 2 needs its
    // true 576 samples here because the header counts real frames: 5000 x 576 / 22050 is 130612
    // ms, and 1152 would double it.
    struct Case {
        const char* name;
        QByteArray first;
        int ms;
    } cases[] = {
        {"Xing, stereo MPEG 1", XingFrame(kCbr128, 417, 5000), expectedMs(5000, 1, 1152, 44100)},
        {"Xing, mono MPEG 1", XingFrame(Mp3FrameHeader(V1, L3, 9, 0, false, true), 417, 5000),
         expectedMs(5000, 1, 1152, 44100)},
        {"Xing after a CRC word",
         XingFrame(Mp3FrameHeader(V1, L3, 9, 0, false, false, true), 417, 5000),
         expectedMs(5000, 1, 1152, 44100)},
        {"Xing, MPEG 2 Layer III has 576 samples a frame",
         XingFrame(Mp3FrameHeader(V2, L3, 8, 0), 417, 5000), expectedMs(5000, 1, 576, 22050)},
        {"Xing, mono MPEG 2.5", XingFrame(Mp3FrameHeader(V25, L3, 8, 2, false, true), 417, 300),
         expectedMs(300, 1, 576, 8000)},
        {"VBRI", VbriFrame(kCbr128, 417, 7000), expectedMs(7000, 1, 1152, 44100)},
        {"Info is constant bitrate", XingFrame(kCbr128, 417, 5000, true),
         expectedMs(417 * 100, 417, 1152, 44100)},
        {"Xing without a frame count", XingFrame(kCbr128, 417, 5000, false, false),
         expectedMs(417 * 100, 417, 1152, 44100)},
        {"Xing with a frame count of 0", XingFrame(kCbr128, 417, 0),
         expectedMs(417 * 100, 417, 1152, 44100)},
    };
    for (const Case& c : cases) {
        ScriptedBoxes boxes;
        // The tag full of 0xFF in front means the count header must be looked for from the frame's
        // position, not from the start of the file.
        EXPECT_EQ(Mp3FileMilliseconds(writeMp3(Id3v2Tag(300, char(0xFF)) + c.first + rest), false),
                  c.ms)
            << c.name;
    }
}
