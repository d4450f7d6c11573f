#include "mp3time.h"

#include "filebytes.h"
#include "global.h"
#include "msgbox.h"

#include <QtEndian>
#include <climits>
#include <cstring>

namespace {
// The first frame must begin within this many bytes of the start (or of the end of a leading
// ID3v2 tag).
constexpr qint64 kSearchBytes = 32000;
constexpr qint64 kId3v1Size = 128;
// The search goes on in steps of kStep from the end of a leading tag, each with room for a
// complete first frame's headers.
constexpr qint64 kStep = 4096;
constexpr qint64 kFrameRoom = 200;

// Bitrates in kbit/s by bitrate index; index 0 (free format) and 15 give 0.
constexpr int kBitrateV1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // Layer III
};
constexpr int kBitrateV2[2][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}, // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},      // Layers II, III
};
constexpr int kSampleRateV1[3] = {44100, 48000, 32000};

enum Version { Mpeg25 = 0, Reserved = 1, Mpeg2 = 2, Mpeg1 = 3 };
enum Layer { LayerReserved = 0, Layer3 = 1, Layer2 = 2, Layer1 = 3 };

struct FrameHeader {
    int version = 0, layer = 0, bitrate = 0, sampleRate = 0, paddingBit = 0;
    bool mono = false, crc = false;
};

FrameHeader decodeHeader(const uchar* h) {
    FrameHeader f;
    f.version = (h[1] >> 3) & 3;
    f.layer = (h[1] >> 1) & 3;
    f.crc = (h[1] & 1) == 0;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    f.paddingBit = (h[2] >> 1) & 1;
    f.mono = (h[3] >> 6) == 3;
    if (f.layer != LayerReserved && f.version != Reserved) {
        const int l = 3 - f.layer; // 0 Layer I, 1 Layer II, 2 Layer III
        f.bitrate = f.version == Mpeg1 ? kBitrateV1[l][bitrateIndex]
                                       : kBitrateV2[l == 0 ? 0 : 1][bitrateIndex];
    }
    if (f.version != Reserved && rateIndex != 3) {
        f.sampleRate = kSampleRateV1[rateIndex];
        if (f.version == Mpeg2)
            f.sampleRate /= 2;
        else if (f.version == Mpeg25)
            f.sampleRate /= 4;
    }
    return f;
}

// Size of a leading ID3v2 tag (header, body and footer), 0 when the file does not start with a
// valid tag header: "ID3", two version bytes other than 0xFF, flags, four 7-bit size bytes.
qint64 id3v2Size(const QByteArray& b) {
    if (b.size() < 10 || !b.startsWith("ID3"))
        return 0;
    const auto* u = reinterpret_cast<const uchar*>(b.constData());
    if (u[3] == 0xFF || u[4] == 0xFF || ((u[6] | u[7] | u[8] | u[9]) & 0x80))
        return 0;
    const qint64 body = (qint64(u[6]) << 21) | (u[7] << 14) | (u[8] << 7) | u[9];
    const bool footer = u[3] >= 4 && (u[5] & 0x10);
    return 10 + body + (footer ? 10 : 0);
}

// The frame count of a "Xing" (variable bitrate) or "VBRI" header in the first frame, 0 when
// there is none. An "Info" header marks a constant-bitrate file and is not used.
qint64 vbrFrameCount(const QByteArray& frame, const FrameHeader& f) {
    const bool mpeg1 = f.version == Mpeg1;
    const qsizetype xing = 4 + (mpeg1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17)) + (f.crc ? 2 : 0);
    if (frame.mid(xing, 4) == "Xing" && frame.size() >= xing + 12) {
        const quint32 flags = qFromBigEndian<quint32>(frame.constData() + xing + 4);
        if (flags & 1)
            return qFromBigEndian<quint32>(frame.constData() + xing + 8);
        return 0;
    }
    constexpr qsizetype vbri = 4 + 32;
    if (frame.mid(vbri, 4) == "VBRI" && frame.size() >= vbri + 18)
        return qFromBigEndian<quint32>(frame.constData() + vbri + 14);
    return 0;
}

int roundedMilliseconds(qint64 samples, int sampleRate) {
    const double ms = 1000.0 * double(samples) / double(sampleRate);
    return int(qMin<long long>(RoundHalfEven(ms), INT_MAX));
}
} // namespace

int Mp3FileMilliseconds(const QString& path, bool editorMessages) {
    const ReadOnlyFile file(path, Mp3HeadBytes);
    return Mp3FileMilliseconds(file, path, editorMessages);
}

int Mp3FileMilliseconds(const ReadOnlyFile& file, const QString& path, bool editorMessages) {
    if (!file.IsOpen())
        return 0;
    const qint64 tag = id3v2Size(file.Head());

    // The first 0xFF byte within the search area behind the tag, read in steps: the first frame
    // usually follows the tag at once. Each step reads a little further, so that a header (and
    // a VBR header) beginning near the step's end is complete.
    qint64 candidate = -1;
    QByteArray frame; // the bytes from the candidate on
    const qint64 searchEnd = tag + kSearchBytes;
    for (qint64 pos = tag; pos < searchEnd; pos += kStep) {
        const qint64 want = qMin(kStep, searchEnd - pos);
        const QByteArray chunk = file.ReadAt(pos, want + kFrameRoom);
        const auto* hit = static_cast<const char*>(
            std::memchr(chunk.constData(), 0xFF, qMin(want, chunk.size())));
        if (hit) {
            candidate = pos + (hit - chunk.constData());
            frame = chunk.mid(hit - chunk.constData());
            break;
        }
        if (chunk.size() < want)
            break; // the end of the file
    }

    if (candidate < 0) {
        if (editorMessages)
            MsgBox("Frame header not found." + NewLine + path);
        return 0;
    }
    const auto* h = reinterpret_cast<const uchar*>(frame.constData());
    if (frame.size() < 4 || (h[1] & 0xE0) != 0xE0) {
        if (editorMessages)
            MsgBox("Frame header not found (Second Check)" + NewLine + path);
        return 0;
    }

    const FrameHeader f = decodeHeader(h);
    if (f.sampleRate == 0 || f.bitrate == 0 || f.layer == LayerReserved)
        return 0;

    const qint64 vbrFrames = vbrFrameCount(frame, f);
    if (vbrFrames > 0) {
        const int samplesPerFrame =
            f.layer == Layer1 ? 384 : (f.layer == Layer3 && f.version != Mpeg1 ? 576 : 1152);
        return roundedMilliseconds(vbrFrames * samplesPerFrame, f.sampleRate);
    }

    // Every frame is taken to be as long as the first one.
    const qint64 frameLength = f.layer == Layer1
                                   ? (12000LL * f.bitrate / f.sampleRate + f.paddingBit) * 4
                                   : 144000LL * f.bitrate / f.sampleRate + f.paddingBit;
    if (frameLength <= 0)
        return 0;
    const qint64 size = file.Size();
    const QByteArray trailer = size >= kId3v1Size ? file.ReadAt(size - kId3v1Size, 3) : "";
    const qint64 audio = size - tag - (trailer == "TAG" ? kId3v1Size : 0);
    if (audio <= 0)
        return 0;
    const qint64 frames = audio / frameLength;
    const int samplesPerFrame = f.layer == Layer1 ? 384 : 1152;
    return roundedMilliseconds(frames * samplesPerFrame, f.sampleRate);
}
