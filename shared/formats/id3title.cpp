#include "id3title.h"

#include "filebytes.h"
#include "textcodec.h"

#include <QStringDecoder>

namespace {

// Tags are read up to this size; a title frame lies near the start of a tag, before any picture.
constexpr qint64 kMaxTagBytes = 256 * 1024;
constexpr int kId3v1Size = 128;

quint32 BigEndian(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// Four 7-bit bytes; -1 when a high bit is set.
qint64 SyncSafe(const uchar* p) {
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80)
        return -1;
    return (qint64(p[0]) << 21) | (p[1] << 14) | (p[2] << 7) | p[3];
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 stands for 0xFF.
QByteArray Resync(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        if (uchar(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0)
            ++i;
    }
    return out;
}

// A text frame's body: an encoding byte, then the text, possibly several strings separated by
// a terminator, of which the first is the title.
QString TextFrame(const QByteArray& body) {
    if (body.isEmpty())
        return {};
    const uchar encoding = uchar(body[0]);
    QByteArray text = body.mid(1);
    QString s;
    if (encoding == 0) {
        s = QString::fromLatin1(text);
    } else if (encoding == 3) {
        s = QString::fromUtf8(text);
    } else if (encoding == 1 || encoding == 2) {
        text.truncate(text.size() & ~qsizetype(1));
        // Encoding 1 starts with a byte-order mark; without one the text is taken as UTF-16LE.
        QStringConverter::Encoding e = QStringConverter::Utf16BE;
        if (encoding == 1) {
            e = QStringConverter::Utf16LE;
            if (text.startsWith("\xFE\xFF"))
                e = QStringConverter::Utf16BE;
            if (text.startsWith("\xFE\xFF") || text.startsWith("\xFF\xFE"))
                text.remove(0, 2);
        }
        QStringDecoder decoder(e);
        s = decoder(text);
    } else {
        return {};
    }
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    return s.trimmed();
}

QString Id3v2Title(const QByteArray& head) {
    if (head.size() < 10 || !head.startsWith("ID3"))
        return {};
    const auto* u = reinterpret_cast<const uchar*>(head.constData());
    const int major = u[3];
    const uchar flags = u[5];
    const qint64 size = SyncSafe(u + 6);
    if (major < 2 || major > 4 || u[4] == 0xFF || size < 0)
        return {};
    QByteArray tag = head.mid(10, qMin(size, qint64(head.size() - 10)));
    // Version 2.4 unsynchronises frame by frame (flag in each frame); earlier versions the tag.
    if ((flags & 0x80) && major < 4)
        tag = Resync(tag);
    qsizetype pos = 0;
    if ((flags & 0x40) && major >= 3) {
        // Extended header: its size counts itself in 2.4, not in 2.3.
        if (tag.size() < 4)
            return {};
        const auto* e = reinterpret_cast<const uchar*>(tag.constData());
        const qint64 ext = major == 4 ? SyncSafe(e) : qint64(BigEndian(e)) + 4;
        if (ext < 4 || ext > tag.size())
            return {};
        pos = ext;
    }
    const int headerSize = major == 2 ? 6 : 10;
    const QByteArray wanted = major == 2 ? "TT2" : "TIT2";
    while (pos + headerSize <= tag.size()) {
        const auto* f = reinterpret_cast<const uchar*>(tag.constData()) + pos;
        if (f[0] == 0) // padding
            break;
        const QByteArray id = tag.mid(pos, major == 2 ? 3 : 4);
        qint64 frameSize = 0;
        if (major == 2)
            frameSize = (qint64(f[3]) << 16) | (f[4] << 8) | f[5];
        else if (major == 3)
            frameSize = BigEndian(f + 4);
        else
            frameSize = SyncSafe(f + 4);
        if (frameSize < 0 || frameSize > tag.size() - pos - headerSize)
            return {};
        if (id == wanted) {
            QByteArray body = tag.mid(pos + headerSize, frameSize);
            if (major == 4) {
                const uchar format = f[9];
                if (format & 0x0C) // compressed or encrypted: not read
                    return {};
                if (format & 0x01) // data length indicator
                    body.remove(0, 4);
                if (format & 0x02)
                    body = Resync(body);
            } else if (major == 3 && (f[9] & 0xC0)) {
                return {};
            }
            return TextFrame(body);
        }
        pos += headerSize + frameSize;
    }
    return {};
}

QString Id3v1Title(const QByteArray& tail) {
    if (tail.size() < kId3v1Size)
        return {};
    const QByteArray tag = tail.right(kId3v1Size);
    if (!tag.startsWith("TAG"))
        return {};
    QByteArray title = tag.mid(3, 30);
    const qsizetype nul = title.indexOf('\0');
    if (nul >= 0)
        title.truncate(nul);
    // Version 1 has no declared encoding; UTF-8 when it is valid, else Windows-1252.
    return DecodeText(title).trimmed();
}

} // namespace

QString Id3TitleFromBytes(const QByteArray& head, const QByteArray& tail) {
    const QString v2 = Id3v2Title(head);
    return v2.isEmpty() ? Id3v1Title(tail) : v2;
}

QString Id3Title(const QString& path) {
    ReadOnlyFile file(path, 4096);
    if (!file.IsOpen())
        return {};
    QByteArray head = file.Head();
    if (head.startsWith("ID3") && head.size() >= 10) {
        const qint64 size = SyncSafe(reinterpret_cast<const uchar*>(head.constData()) + 6);
        if (size > head.size() - 10)
            head += file.ReadAt(head.size(), qMin(size + 10, kMaxTagBytes) - head.size());
    }
    const qint64 fileSize = file.Size();
    QByteArray tail;
    if (fileSize >= kId3v1Size)
        tail = fileSize <= head.size() ? head.right(kId3v1Size)
                                       : file.ReadAt(fileSize - kId3v1Size, kId3v1Size);
    return Id3TitleFromBytes(head, tail);
}
