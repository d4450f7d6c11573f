// Titles and artists from tags: hand-made ID3 tags (versions 2.2 to 2.4, the text encodings, the
// oddities encoders produce, version 1, broken tags) and APE tags, and the Vorbis comments and
// INFO chunks libsndfile writes into FLAC, Ogg Vorbis, Opus and WAV files.
#include "audiofixtures.h"
#include "mp3fixtures.h"
#include "tags.h"
#include "testenv.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes ints so that callers can pass shifted values unmasked: the cast keeps the low eight bits.
// A size of 100000 passed as n >> 16, n >> 8, n becomes 01 86 A0.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Seven bits go into each byte and the top bit stays clear, so 300 becomes 00 00 02 2C. Four bytes
// hold 28 bits; higher bits of n are lost.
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
    // The 2.2 layout has a three-byte size and no place for flags, so the flags argument is
    // ignored here. The id must then be three characters long, as in TT2.
    if (major == 2) {
        const int n = int(body.size());
        return id + Bytes({n >> 16, n >> 8, n}) + body;
    }
    // Only 2.4 stores frame sizes with seven bits a byte. The two forms are equal up to 127 and
    // differ from 128 on. The size leaves out the frame's own header.
    const QByteArray size =
        major == 4 ? SyncSafe(quint32(body.size())) : BigEndian32(quint32(body.size()));
    return id + size + Bytes({flags >> 8, flags & 0xFF}) + body;
}

// The stated size covers frames and padding but not the ten header bytes, and it is sync-safe in
// every version. The zero padding follows the last frame, where a reader would look for another
// id. Cases that damage a tag count on this layout: byte 17 is the last size byte of the first
// frame.
QByteArray Tag(int major, const QByteArray& frames, uchar flags = 0, int padding = 16) {
    const QByteArray body = frames + QByteArray(padding, '\0');
    return "ID3" + Bytes({major, 0, flags}) + SyncSafe(quint32(body.size())) + body;
}

QByteArray Utf16(const QString& s, bool bigEndian, bool bom) {
    QByteArray b;
    if (bom)
        b += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : s) {
        // Where char is signed, a byte such as 0xE9 becomes a negative int on its way into Bytes,
        // whose cast turns it back into the same byte.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        b += bigEndian ? Bytes({hi, lo}) : Bytes({lo, hi});
    }
    return b;
}

// Overwrites as many bytes as the title has, so the tag keeps its length, which matters because it
// is found by its distance from the end of the file. The title field starts at byte 3 and holds 30
// bytes; a longer title would run into the artist.
QByteArray V1(const QByteArray& title) {
    QByteArray tag = Id3v1Tag();
    tag.replace(3, title.size(), title);
    return tag;
}

const QByteArray kAudio = Mp3Frame(Mp3FrameHeader(3, 1, 9, 0), 417);

// An APEv2 tag with a header and a footer, as encoders append it at the end of a file.
QByteArray Ape(const QList<std::pair<QByteArray, QByteArray>>& items) {
    QByteArray body;
    for (const auto& [key, value] : items) {
        // Item flags of zero mark plain UTF-8 text. The key ends with a NUL, while the value has
        // none and ends by its stated size.
        QByteArray size(4, 0), flags(4, 0);
        qToLittleEndian(quint32(value.size()), size.data());
        body += size + flags + key + '\0' + value;
    }
    // Header and footer are 32 bytes each and differ in one flag bit. The stated size covers the
    // items and the footer but not the header: a single Title item with the value "Ape Song" takes
    // 22 bytes, so 54 is written.
    const auto frame = [&](bool header) {
        QByteArray f("APETAGEX");
        QByteArray n(16, 0);
        qToLittleEndian(quint32(2000), n.data());
        qToLittleEndian(quint32(body.size() + 32), n.data() + 4);
        qToLittleEndian(quint32(items.size()), n.data() + 8);
        qToLittleEndian(quint32(0x80000000u | (header ? 0x20000000u : 0u)), n.data() + 12);
        return f + n + QByteArray(8, 0);
    };
    return frame(true) + body + frame(false);
}

// The counter gives each call its own file in a directory shared by the tests, so no result can
// come from an earlier case.
TrackTags ReadBytes(const QByteArray& bytes, const char* extension = ".mp3") {
    static const QString dir = TempDir();
    static int n = 0;
    const QString path = dir + QString("/t%1").arg(++n) + extension;
    WriteBytes(path, bytes);
    return ReadTrackTags(path);
}

} // namespace

TEST(Tags, ReadsTheTitleOfEveryId3VersionAndEncoding) {
    const QString accented = QString::fromUtf8("Caf\xC3\xA9 & Cr\xC3\xA8me");
    // The first body byte of a text frame names its encoding: 0 Latin-1, 1 UTF-16 with a mark, 2
    // UTF-16BE, 3 UTF-8. Bodies starting with 0 need the _qba suffix, as a plain C string would
    // end at that NUL. In the unsynchronised case the frame states 4 bytes, its size before the 00
    // is put in, so the whole tag has to be restored before frames are cut out. The literal is
    // split before B because B would be read as part of the hex escape.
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
        {"compressed 2.4 frame is not read", Tag(4, Frame(4, "TIT2", "\0Zip"_qba, 0x0008)), ""},
        {"a tag cut short", Tag(3, Frame(3, "TIT2", "\0Title"_qba)).left(14), ""},
        {"empty file", QByteArray(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBytes(c.file).title, c.title) << c.name;
}

// A title frame after a large picture is found.
TEST(Tags, FindsTheTitleBehindALargePicture) {
    // The size is written as plain 2.3 bytes, 00 01 86 A0; read as sync-safe it would lead to the
    // wrong place and miss the title behind it.
    const QByteArray picture = Frame(3, "APIC", QByteArray(100000, '\x55'));
    EXPECT_EQ(ReadBytes(Tag(3, picture + Frame(3, "TIT2", "\0Behind"_qba)) + kAudio).title,
              "Behind");
}

// The artist beside the title, from each kind of tag an MP3 file carries; ID3v2 wins over APE,
// APE over ID3v1.
TEST(Tags, ArtistAndTitleOfAnMp3) {
    QByteArray v1 = V1("V1 Title");
    // The artist field follows the 30-byte title, at 3 + 30 = 33. Replacing exactly nine bytes
    // keeps the tag's length.
    v1.replace(33, 9, "V1 Artist");
    // Title and artist are chosen separately, so one file can take them from two tags: with an APE
    // title and a full ID3v1 tag, the artist still comes from ID3v1. There the APE tag ends before
    // the ID3v1 tag and not at the end of the file. In the line break case CR and LF each become a
    // blank, which gives two.
    struct Case {
        const char* name;
        QByteArray file;
        const char* title;
        const char* artist;
    } cases[] = {
        {"ID3v2.4",
         Tag(4, Frame(4, "TPE1", "\3Band\0"_qba) + Frame(4, "TIT2", "\3Song"_qba)) + kAudio, "Song",
         "Band"},
        {"ID3v2.2",
         Tag(2, Frame(2, "TP1", "\0Old Band"_qba) + Frame(2, "TT2", "\0Old"_qba)) + kAudio, "Old",
         "Old Band"},
        {"ID3v1", kAudio + v1, "V1 Title", "V1 Artist"},
        {"APE", kAudio + Ape({{"Title", "Ape Song"}, {"Artist", "Ape Band"}}), "Ape Song",
         "Ape Band"},
        {"APE over ID3v1", kAudio + Ape({{"Title", "Ape Song"}}) + v1, "Ape Song", "V1 Artist"},
        {"ID3v2 over APE",
         Tag(3, Frame(3, "TIT2", "\0Two"_qba)) + kAudio + Ape({{"Title", "Ape"}, {"Artist", "A"}}),
         "Two", "A"},
        {"a title only", Tag(3, Frame(3, "TIT2", "\0Alone"_qba)) + kAudio, "Alone", ""},
        {"a line break in a tag stays one line",
         Tag(3, Frame(3, "TPE1", "\0Two\r\nLines"_qba)) + kAudio, "", "Two  Lines"},
    };
    for (const Case& c : cases) {
        const TrackTags t = ReadBytes(c.file);
        EXPECT_EQ(t.title, c.title) << c.name;
        EXPECT_EQ(t.artist, c.artist) << c.name;
    }
}

// Vorbis comments in FLAC, Ogg Vorbis and Opus files and the INFO chunk of a WAV file, as
// libsndfile writes them; a file without tags, one that is no audio and a missing one give none.
TEST(Tags, OtherFormats) {
    const QString dir = TempDir();
    const QString accented = QString::fromUtf8("Caf\xC3\xA9");
    for (const char* name : {"a.flac", "a.ogg", "a.opus", "a.wav"}) {
        const QString path = MakeEncoded(dir, name, 0.1, accented + " Song", "The Band");
        // An empty path means the encoder failed; stopping here keeps that from showing up as a
        // tag error.
        ASSERT_FALSE(path.isEmpty()) << name;
        const TrackTags t = ReadTrackTags(path);
        EXPECT_EQ(t.title, accented + " Song") << name;
        EXPECT_EQ(t.artist, "The Band") << name;
        // The letter goes in front so that the extension stays intact and the tagged file is not
        // overwritten.
        const TrackTags none = ReadTrackTags(MakeEncoded(dir, QString("b") + name, 0.1));
        EXPECT_EQ(none.title, "") << name;
        EXPECT_EQ(none.artist, "") << name;
    }
    // Content that does not match its extension must give empty tags, not an error.
    EXPECT_EQ(ReadBytes("not audio at all", ".flac").title, "");
    EXPECT_EQ(ReadBytes("not audio at all", ".txt").title, "");
    EXPECT_EQ(ReadTrackTags(dir + "/missing.mp3").title, "");
    EXPECT_EQ(ReadTrackTags(dir).title, ""); // a directory
}
