// The ID3 title reader on hand-made tags: versions 2.2 to 2.4, the text encodings, the tag-level
// and frame-level oddities encoders produce, version 1, and broken tags.
#include "id3title.h"
#include "mp3fixtures.h"
#include "testenv.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QByteArray SyncSafe(quint32 n) {
    return Bytes({int(n >> 21) & 0x7F, int(n >> 14) & 0x7F, int(n >> 7) & 0x7F, int(n) & 0x7F});
}

QByteArray BigEndian32(quint32 n) {
    QByteArray b(4, 0);
    qToBigEndian(n, b.data());
    return b;
}

// A frame of the given version: id, size, two flag bytes (none in 2.2), body.
QByteArray Frame(int major, const QByteArray& id, const QByteArray& body, quint16 flags = 0) {
    if (major == 2) {
        const int n = int(body.size());
        return id + Bytes({n >> 16, n >> 8, n}) + body;
    }
    const QByteArray size =
        major == 4 ? SyncSafe(quint32(body.size())) : BigEndian32(quint32(body.size()));
    return id + size + Bytes({flags >> 8, flags & 0xFF}) + body;
}

QByteArray Tag(int major, const QByteArray& frames, uchar flags = 0, int padding = 16) {
    const QByteArray body = frames + QByteArray(padding, '\0');
    return "ID3" + Bytes({major, 0, flags}) + SyncSafe(quint32(body.size())) + body;
}

QByteArray Utf16(const QString& s, bool bigEndian, bool bom) {
    QByteArray b;
    if (bom)
        b += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        b += bigEndian ? Bytes({hi, lo}) : Bytes({lo, hi});
    }
    return b;
}

QByteArray V1(const QByteArray& title) {
    QByteArray tag = Id3v1Tag();
    tag.replace(3, title.size(), title);
    return tag;
}

const QByteArray kAudio = Mp3Frame(Mp3FrameHeader(3, 1, 9, 0), 417);

} // namespace

TEST(Id3Title, ReadsTheTitleOfEveryVersionAndEncoding) {
    const QString accented = QString::fromUtf8("Caf\xC3\xA9 & Cr\xC3\xA8me");
    struct Case {
        const char* name;
        QByteArray file;
        QString title;
    } cases[] = {
        {"2.3 Latin-1 after another frame",
         Tag(3, Frame(3, "TPE1", "\0Artist"_qba) + Frame(3, "TIT2", "\0Caf\xE9 & Cr\xE8me"_qba)) +
             kAudio,
         accented},
        {"2.4 UTF-8, terminated",
         Tag(4, Frame(4, "TIT2", "\3" + accented.toUtf8() + '\0')) + kAudio, accented},
        {"2.3 UTF-16 with a little-endian byte order mark",
         Tag(3, Frame(3, "TIT2", "\1" + Utf16(accented, false, true))) + kAudio, accented},
        {"2.3 UTF-16 with a big-endian byte order mark",
         Tag(3, Frame(3, "TIT2", "\1" + Utf16(accented, true, true))) + kAudio, accented},
        {"2.4 UTF-16BE without a mark",
         Tag(4, Frame(4, "TIT2", "\2" + Utf16("Jingle", true, false))), "Jingle"},
        {"2.2 TT2", Tag(2, Frame(2, "TT2", "\0Old Tag"_qba)) + kAudio, "Old Tag"},
        {"2.4 frame with a data length indicator",
         Tag(4, Frame(4, "TIT2", SyncSafe(6) + "\0Liner"_qba, 0x0001)), "Liner"},
        {"2.3 extended header before the frames",
         Tag(3, BigEndian32(6) + QByteArray(6, '\0') + Frame(3, "TIT2", "\0Ext"_qba), 0x40), "Ext"},
        {"2.3 unsynchronised tag: FF 00 reads as FF",
         Tag(3,
             Frame(3, "TIT2",
                   "\0A\xFF"
                   "B"_qba)
                 .replace("\xFF"_qba, "\xFF\0"_qba),
             0x80),
         QString::fromLatin1("A\xFF"
                             "B")},
        {"version 2 wins over version 1",
         Tag(3, Frame(3, "TIT2", "\0Two"_qba)) + kAudio + V1("One"), "Two"},
        {"only version 1, blanks trimmed", kAudio + V1("Station ID   "), "Station ID"},
        {"a version 2 tag without a title falls back to version 1",
         Tag(3, Frame(3, "TPE1", "\0Artist"_qba)) + kAudio + V1("From V1"), "From V1"},
        {"no tag", kAudio, ""},
        {"frame size beyond the tag",
         Tag(3, Frame(3, "TIT2", "\0Title"_qba)).replace(17, 1, "\x7F"), ""},
        {"unknown text encoding", Tag(3, Frame(3, "TIT2", "\7Title"_qba)), ""},
        {"compressed 2.4 frame is not read", Tag(4, Frame(4, "TIT2", "\0Zip"_qba, 0x0008)), ""},
        {"a tag cut short", Tag(3, Frame(3, "TIT2", "\0Title"_qba)).left(14), ""},
        {"empty file", QByteArray(), ""},
    };
    const QString dir = TempDir();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QString("/t%1.mp3").arg(++n);
        WriteBytes(path, c.file);
        EXPECT_EQ(Id3Title(path), c.title);
    }
}

// A title frame after a large picture is found: the reader follows the tag past its first read.
TEST(Id3Title, FindsTheTitleBehindALargePicture) {
    const QByteArray picture = Frame(3, "APIC", QByteArray(100000, '\x55'));
    const QString path = TempDir() + "/cover.mp3";
    WriteBytes(path, Tag(3, picture + Frame(3, "TIT2", "\0Behind"_qba)) + kAudio);
    EXPECT_EQ(Id3Title(path), "Behind");
}
