/*
 * Assembles MPEG frames and ID3 tags byte by byte, without checking the values, so reserved fields
 * can be produced on purpose. Mp3Frame pads a header with zeros, and XingFrame and VbriFrame then
 * write over part of that padding.
 */
#include "mp3fixtures.h"

#include <QtEndian>

namespace {
void putBigEndian32(QByteArray& b, qsizetype at, quint32 v) {
    qToBigEndian(v, b.data() + at);
}
// Seven bits per byte, highest first, with the top bit clear: 200 becomes 00 00 01 48.
QByteArray syncSafe(int v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[3 - i] = char((v >> (7 * i)) & 0x7F);
    return b;
}
} // namespace

QByteArray Mp3FrameHeader(int version, int layer, int bitrateIndex, int rateIndex, bool padding,
                          bool mono, bool crc) {
    QByteArray h(4, 0);
    h[0] = char(0xFF);
    // The lowest bit is set when there is no CRC: version 3, layer 1 without one gives 0xFB.
    h[1] = char(0xE0 | (version << 3) | (layer << 1) | (crc ? 0 : 1));
    h[2] = char((bitrateIndex << 4) | (rateIndex << 2) | (padding ? 2 : 0));
    h[3] = char(mono ? 0xC0 : 0x00);
    return h;
}

QByteArray Mp3Frame(const QByteArray& header, int length) {
    QByteArray f = header;
    f.resize(qMax<qsizetype>(length, header.size()), '\0');
    return f;
}

QByteArray XingFrame(const QByteArray& header, int length, quint32 frames, bool info,
                     bool withFrameCount) {
    QByteArray f = Mp3Frame(header, length);
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const bool mpeg1 = ((h[1] >> 3) & 3) == 3;
    const bool mono = (h[3] >> 6) == 3;
    const bool crc = (h[1] & 1) == 0;
    // Skips the header, the side information and any CRC: 36 for MPEG 1 stereo, 13 for MPEG 2
    // mono. The length must cover 12 bytes from here.
    const int at = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17)) + (crc ? 2 : 0);
    f.replace(at, 4, info ? "Info" : "Xing");
    putBigEndian32(f, at + 4, withFrameCount ? 1 : 0);
    putBigEndian32(f, at + 8, frames);
    return f;
}

QByteArray VbriFrame(const QByteArray& header, int length, quint32 frames) {
    QByteArray f = Mp3Frame(header, length);
    // This offset is fixed, whatever the version or channel mode, so the length must be at least
    // 54.
    f.replace(36, 4, "VBRI");
    putBigEndian32(f, 36 + 14, frames);
    return f;
}

QByteArray Id3v1Tag() {
    QByteArray t("TAG");
    t.resize(128, ' ');
    return t;
}

QByteArray Id3v2Tag(int bodySize, char fill, int majorVersion, bool footer) {
    QByteArray t("ID3");
    t += char(majorVersion);
    t += char(0);
    t += char(footer ? 0x10 : 0);
    // The size counts the body alone, not the ten-byte header or footer.
    t += syncSafe(bodySize);
    t += QByteArray(bodySize, fill);
    if (footer) {
        t += "3DI";
        t += char(majorVersion);
        t += char(0);
        t += char(0x10);
        t += syncSafe(bodySize);
    }
    return t;
}
