#include "wavinfo.h"

#include "filebytes.h"
#include "global.h"
#include "msgbox.h"

#include <QtEndian>

namespace {
// The identifiers are looked for in the first 100 bytes, as in every ordinary header; a chunk
// beyond that is found by walking the chunk list.
constexpr qsizetype kSearchBytes = 100;
// A real file has a handful of chunks; this bounds the walk over a damaged one.
constexpr int kMaxChunks = 10000;

qint64 le32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size())
        return 0;
    return qFromLittleEndian<qint32>(b.constData() + at);
}
qint64 le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    return qFromLittleEndian<qint16>(b.constData() + at);
}

// Bytes at pos from the head already read, else from the file.
QByteArray bytesAt(const ReadOnlyFile& file, const QByteArray& head, qint64 pos, qint64 count) {
    return pos + count <= head.size() ? head.mid(pos, count) : file.ReadAt(pos, count);
}

// Offset of the chunk with this identifier, walking the chunk list from the first chunk; -1 when
// there is none. *size receives the chunk's stated size.
qint64 findChunk(const ReadOnlyFile& file, const QByteArray& head, const char* id, quint32* size) {
    const qint64 fileSize = file.Size();
    qint64 pos = 12;
    for (int n = 0; n < kMaxChunks && pos + 8 <= fileSize; ++n) {
        const QByteArray chunk = bytesAt(file, head, pos, 8);
        if (chunk.size() < 8)
            return -1;
        const quint32 chunkSize = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith(id)) {
            *size = chunkSize;
            return pos;
        }
        pos += 8 + qint64(chunkSize) + (chunkSize & 1); // chunks are padded to even sizes
    }
    return -1;
}

// Identifiers as the operator should see them: printable characters, others as "?".
QString idText(const QByteArray& b, qsizetype at) {
    QString s;
    for (qsizetype i = at; i >= 0 && i < at + 4 && i < b.size(); ++i) {
        const uchar c = uchar(b[i]);
        s += (c >= 0x20 && c != 0x7F) ? QChar(c) : QChar(u'?');
    }
    return s;
}
// The header's fields, read without a word to the operator.
struct Header {
    bool riff = false;  // "RIFF" and "WAVE" where they belong
    qint64 fmt = -1;    // offset of the format chunk
    qint64 data = -1;   // offset of the data chunk
    quint32 stated = 0; // data length in bytes as the header states it
    qint64 channels = 0, rate = 0, bits = 0;
};

Header readHeader(const ReadOnlyFile& file) {
    const QByteArray& head = file.Head();
    const QByteArray first = head.left(kSearchBytes);
    Header h;
    h.riff = head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";

    quint32 unused = 0;
    h.fmt = first.indexOf("fmt ");
    if (h.fmt < 0) // a large chunk before the format chunk (a broadcast extension, for one)
        h.fmt = findChunk(file, head, "fmt ", &unused);
    if (h.fmt >= 0) {
        const QByteArray f = bytesAt(file, head, h.fmt, 24);
        h.channels = le16(f, 10);
        h.rate = le32(f, 12);
        h.bits = le16(f, 22);
    }

    // Read as unsigned: data of 2 GiB and more is common for long recordings.
    h.data = first.indexOf("data");
    if (h.data >= 0) {
        const QByteArray d = bytesAt(file, head, h.data + 4, 4);
        if (d.size() == 4)
            h.stated = qFromLittleEndian<quint32>(d.constData());
    } else {
        h.data = findChunk(file, head, "data", &h.stated);
    }
    return h;
}

// The audio bytes the file really holds behind the data chunk's header.
qint64 presentBytes(const ReadOnlyFile& file, const Header& h) {
    return qMax<qint64>(0, file.Size() - (h.data + 8));
}
} // namespace

double WavFileSeconds(const QString& path) {
    const ReadOnlyFile file(path, WavHeadBytes);
    return WavFileSeconds(file, path);
}

double WavFileSeconds(const ReadOnlyFile& file, const QString& path) {
    if (!file.IsOpen()) {
        MsgBox("Error opening file " + path + NewLine + " " + QString::number(file.Error().Number) +
               " - " + file.Error().Description);
        return 0;
    }
    // The head holds the whole file when the file is shorter than the head.
    const QByteArray& head = file.Head();
    if (head.size() <= 44) {
        MsgBox("Invalid .WAV file!");
        return 0;
    }

    const Header h = readHeader(file);
    if (!h.riff || h.fmt < 0) {
        MsgBox("ckID =" + idText(head, 0) + NewLine + "RiffID =" + idText(head, 8) + NewLine +
                   "FourCCckID =" + (h.fmt >= 0 ? "fmt " : ""),
               vbOKOnly, "Invalid .wav file!");
        return 0;
    }
    // Signed fields that are 0 or negative describe no playable audio.
    if (h.data < 0 || h.channels <= 0 || h.rate <= 0 || h.bits <= 0)
        return 0;
    // A file cut short (a copy that broke off) plays only the audio that is there.
    const qint64 bytes = qMin<qint64>(h.stated, presentBytes(file, h));
    return double(bytes) / double(h.rate) / double(h.channels) / (double(h.bits) / 8.0);
}

WavDataBytes WavDataExtent(const QString& path) {
    const ReadOnlyFile file(path, WavHeadBytes);
    if (!file.IsOpen() || file.Head().size() <= 44)
        return {};
    const Header h = readHeader(file);
    if (!h.riff || h.fmt < 0 || h.data < 0)
        return {};
    return {h.stated, presentBytes(file, h)};
}
