// The settings store: reading and writing single values with the private-profile rules staff
// rely on when they edit and copy these files by hand.
#include "msgbox.h"
#include "settings.h"
#include "testenv.h"
#include "textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ReadCase {
    const char* what;
    QByteArray content;
    QString section, key, expected;
};

struct WriteCase {
    const char* what;
    QByteArray before;
    QString section, key, value;
    QByteArray after;
};

QString Repeat(char c, int n) {
    return QString(n, QChar(c));
}

} // namespace

TEST(Settings, ReadingRules) {
    const QByteArray longValue = Repeat('x', 300).toLatin1();
    const ReadCase cases[] = {
        {"plain", "[S]\r\nK=v\r\n", "S", "K", "v"},
        {"missing key gives default", "[S]\r\nK=v\r\n", "S", "Other", "DEF"},
        {"missing section gives default", "[S]\r\nK=v\r\n", "T", "K", "DEF"},
        {"empty file gives default", "", "S", "K", "DEF"},
        {"LF line ends", "[S]\nA=1\nK=v\n", "S", "K", "v"},
        {"lone CR line ends", "[S]\rA=1\rK=v\r", "S", "K", "v"},
        {"last line without end", "[S]\r\nK=v", "S", "K", "v"},
        {"blanks around names, = and value", "  [ S ]  \r\n\t K \t=\t v w \t\r\n", "S", "K", "v w"},
        {"case ignored in names", "[sEcTiOn]\r\nmY kEy=v\r\n", "Section", "My Key", "v"},
        {"comment line is no key", "[S]\r\n;K=c\r\nK=v\r\n", "S", "K", "v"},
        {"indented comment", "[S]\r\n  ; K=c\r\n", "S", "K", "DEF"},
        {"line without = is no key", "[S]\r\nK\r\nK=v\r\n", "S", "K", "v"},
        {"first key of a name wins", "[S]\r\nK=1\r\nk=2\r\n", "S", "K", "1"},
        {"first section of a name wins", "[S]\r\nA=1\r\n[s]\r\nK=2\r\n", "S", "K", "DEF"},
        {"key of another section not seen", "[T]\r\nK=1\r\n[S]\r\nA=2\r\n", "S", "K", "DEF"},
        {"key before any section not seen", "K=0\r\n[S]\r\nA=1\r\n", "S", "K", "DEF"},
        {"double quotes removed", "[S]\r\nK=\" a \"\r\n", "S", "K", "a"},
        {"single quotes removed", "[S]\r\nK='v'\r\n", "S", "K", "v"},
        {"only one pair removed", "[S]\r\nK=\"\"v\"\"\r\n", "S", "K", "\"v\""},
        {"unmatched quotes kept", "[S]\r\nK=\"v'\r\n", "S", "K", "\"v'"},
        {"lone quote kept", "[S]\r\nK=\"\r\n", "S", "K", "\""},
        {"present but empty", "[S]\r\nK=\r\n", "S", "K", ""},
        {"present but blank", "[S]\r\nK =   \r\n", "S", "K", ""},
        {"value holding =", "[S]\r\nK=a=b\r\n", "S", "K", "a=b"},
        {"section line without ] is ignored", "[S]\r\n[T\r\nK=v\r\n", "S", "K", "v"},
        {"text after ] ignored", "[S] x\r\nK=v\r\n", "S", "K", "v"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[S]\r\nK=v\r\n", "S", "K", "v"},
        {"UTF-8 value", "[S]\r\nK=Caf\xC3\xA9\r\n", "S", "K", QString::fromUtf8("Caf\xC3\xA9")},
        {"Windows-1252 value",
         "[S]\r\nK=\x93"
         "Caf\xE9\x94\r\n",
         "S", "K",
         QString::fromUtf8("\xE2\x80\x9C"
                           "Caf\xC3\xA9\xE2\x80\x9D")},
        {"value starting with a byte order mark", "[S]\r\nK=\xEF\xBB\xBFv\r\n", "S", "K",
         QString(QChar(0xFEFF)) + "v"},
        {"at most 253 characters", "[S]\r\nK=" + longValue + "\r\n", "S", "K", Repeat('x', 253)},
        {"NUL inside a line is data", QByteArray("[S]\r\nK=a\0b\r\n", 11), "S", "K",
         QString("a") + QChar(0) + "b"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(ProfileGetString(c.content, c.section, c.key, "DEF"), c.expected) << c.what;
    }
}

// The default goes through the same 253-character cut and trim as a stored value.
TEST(Settings, DefaultIsCutAndTrimmed) {
    EXPECT_EQ(ProfileGetString("", "S", "K", "  d  "), "d");
    EXPECT_EQ(ProfileGetString("", "S", "K", Repeat('y', 260)), Repeat('y', 253));
    EXPECT_EQ(ReadINI(TempDir() + "/none.ini", "S", "K", "dflt"), "dflt");
}

TEST(Settings, WritingRules) {
    const WriteCase cases[] = {
        {"new file", "", "S", "K", "v", "[S]\r\nK=v\r\n"},
        {"new section at the end", "[A]\r\nX=1\r\n", "S", "K", "v", "[A]\r\nX=1\r\n[S]\r\nK=v\r\n"},
        {"new section after a last line without end", "[A]\r\nX=1", "S", "K", "v",
         "[A]\r\nX=1\r\n[S]\r\nK=v\r\n"},
        {"new key after the last key, before blanks and comments",
         "[S]\r\nA=1\r\n\r\n; note\r\n[T]\r\nB=2\r\n", "s", "K", "v",
         "[S]\r\nA=1\r\nK=v\r\n\r\n; note\r\n[T]\r\nB=2\r\n"},
        {"new key in a section without keys", "[S]\r\n; c\r\n[T]\r\n", "S", "K", "v",
         "[S]\r\nK=v\r\n; c\r\n[T]\r\n"},
        {"new key after a last line without end", "[S]\r\nA=1", "S", "K", "v",
         "[S]\r\nA=1\r\nK=v\r\n"},
        {"new key keeps LF line ends elsewhere", "[S]\nA=1\n[T]\n", "S", "K", "v",
         "[S]\nA=1\nK=v\r\n[T]\n"},
        {"value replaced in place, spacing and spelling kept",
         "; top\r\n [ s ] \r\n  kEy =  old  \r\nZ=9", "S", "KEY", "new",
         "; top\r\n [ s ] \r\n  kEy =  new  \r\nZ=9"},
        {"replacing the last line without end adds its CR LF", "[S]\r\nK=old", "S", "K", "new",
         "[S]\r\nK=new\r\n"},
        {"...after the spacing that follows the value", "[S]\nK = old  ", "S", "K", "new",
         "[S]\nK = new  \r\n"},
        {"a value with its own leading blank replaces the old spacing", "[S]\r\nK= 5\r\n", "S", "K",
         " 7", "[S]\r\nK= 7\r\n"},
        {"...also where the old spacing was wider", "[S]\r\nK =   5\r\n", "S", "K", " 7",
         "[S]\r\nK = 7\r\n"},
        {"empty value replaced", "[S]\r\nK=\r\n", "S", "K", "v", "[S]\r\nK=v\r\n"},
        {"value emptied", "[S]\r\nK=old\r\n", "S", "K", "", "[S]\r\nK=\r\n"},
        {"quoted value replaced whole", "[S]\r\nK=\"old\"\r\n", "S", "K", "v", "[S]\r\nK=v\r\n"},
        {"only the first key of a name", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "v",
         "[S]\r\nK=v\r\nK=2\r\n"},
        {"only in the first section of a name", "[S]\r\nA=1\r\n[S]\r\nK=2\r\n", "S", "K", "v",
         "[S]\r\nA=1\r\nK=v\r\n[S]\r\nK=2\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBF", "S", "K", "v", "\xEF\xBB\xBF[S]\r\nK=v\r\n"},
        {"UTF-8 written", "", "S", "K", QString::fromUtf8("Caf\xC3\xA9"),
         "[S]\r\nK=Caf\xC3\xA9\r\n"},
        {"ASCII into a Windows-1252 file keeps its bytes", "[S]\r\nA=\xE9\r\n", "S", "K", "v",
         "[S]\r\nA=\xE9\r\nK=v\r\n"},
        {"non-ASCII into a Windows-1252 file turns it into UTF-8", "[S]\r\nA=\xE9\r\n", "S", "K",
         QString::fromUtf8("\xC3\xBC"), "[S]\r\nA=\xC3\xA9\r\nK=\xC3\xBC\r\n"},
        {"byte order mark kept when a Windows-1252 file turns into UTF-8",
         "\xEF\xBB\xBF[S]\r\nA=\xE9\r\n", "S", "K", QString::fromUtf8("\xC3\xBC"),
         "\xEF\xBB\xBF[S]\r\nA=\xC3\xA9\r\nK=\xC3\xBC\r\n"},
    };
    for (const WriteCase& c : cases) {
        QByteArray content = c.before;
        ASSERT_TRUE(ProfileSetString(content, c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(content, c.after) << c.what;
        EXPECT_EQ(ProfileGetString(content, c.section, c.key, "DEF"), c.value.trimmed()) << c.what;
    }
}

// A line break in a value would plant keys of its own in the file.
TEST(Settings, LineBreaksRefused) {
    for (const QString& bad : {QString("a\r\nEvil=1"), QString("a\nb"), QString("a\rb")}) {
        QByteArray content = "[S]\r\nK=old\r\n";
        EXPECT_FALSE(ProfileSetString(content, "S", "K", bad));
        EXPECT_EQ(content, QByteArray("[S]\r\nK=old\r\n"));
    }
    const QString file = TempDir() + "/s.ini";
    WriteBytes(file, "[S]\r\nK=old\r\n");
    {
        ScriptedBoxes boxes;
        boxes.expect("Error writing to INI file!\r\n" + file +
                         "\r\nA value or name holds a line break",
                     vbOK, QString(), vbOKOnly);
        EXPECT_FALSE(WriteINI(file, "S", "K", "x\r\nEvil=1"));
    }
    EXPECT_EQ(ReadBytes(file), QByteArray("[S]\r\nK=old\r\n"));
}

// A value that would read back cut (a path naming another place) is refused whole; one of the
// longest length that reads back is stored.
TEST(Settings, TooLongValueRefused) {
    const QString file = TempDir() + "/s.ini";
    WriteBytes(file, "[S]\r\nK=old\r\n");
    {
        ScriptedBoxes boxes;
        boxes.expect("Error writing to INI file!\r\n" + file +
                         "\r\nThe value is longer than 253 characters",
                     vbOK, QString(), vbOKOnly);
        EXPECT_FALSE(WriteINI(file, "S", "K", "/" + Repeat('a', 253)));
    }
    EXPECT_EQ(ReadBytes(file), QByteArray("[S]\r\nK=old\r\n"));
    ASSERT_TRUE(WriteINI(file, "S", "K", "/" + Repeat('a', 252)));
    EXPECT_EQ(ReadINI(file, "S", "K", ""), "/" + Repeat('a', 252));
}

TEST(Settings, WriteIniKeepsOtherBytesOnDisk) {
    const QString file = TempDir() + "/Jinglox.ini";
    const QByteArray before = "; hand made\r\n[Options]\r\n  AutoSeq = False\r\n\r\n[Titles]\nA=x";
    WriteBytes(file, before);
    ASSERT_TRUE(WriteINI(file, "options", "autoseq", "True"));
    ASSERT_TRUE(WriteINI(file, "Titles", "B", "y"));
    EXPECT_EQ(
        ReadBytes(file),
        QByteArray("; hand made\r\n[Options]\r\n  AutoSeq = True\r\n\r\n[Titles]\nA=x\r\nB=y\r\n"));
    EXPECT_EQ(ReadINI(file, "OPTIONS", "AutoSeq", "False"), "True");
}

// A write into a directory that does not exist fails with the message and creates nothing.
TEST(Settings, MissingDirectory) {
    const QString dir = TempDir() + "/gone";
    ScriptedBoxes boxes;
    boxes.expect("Error writing to INI file!\r\n" + dir + "/a.ini\r\nThe directory does not exist");
    EXPECT_FALSE(WriteINI(dir + "/a.ini", "S", "K", "v"));
    EXPECT_FALSE(QFile::exists(dir));
    QString error;
    EXPECT_FALSE(WriteFileAtomic(dir + "/x", "abc", &error));
    EXPECT_EQ(error, "The directory does not exist");
    EXPECT_FALSE(QFile::exists(dir));
}

// A settings file that holds a password is readable by its owner only, from its first write on
// and whether it was new or already there; files without one keep the usual permissions.
TEST(Settings, PasswordMakesTheFileOwnerOnly) {
    const QString dir = TempDir();
    const auto others = QFile::ReadGroup | QFile::ReadOther;
    const QString fresh = dir + "/new.ini";
    ASSERT_TRUE(WriteINI(fresh, "Now Playing", "Password", "s3cret"));
    EXPECT_FALSE(QFile::permissions(fresh) & others);

    const QString old = dir + "/Jinglox.ini";
    WriteBytes(old, "[Now Playing]\r\nServer=radio:8000\r\n");
    QFile::setPermissions(old, QFile::permissions(old) | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(WriteINI(old, "Now Playing", "Password", "s3cret"));
    EXPECT_FALSE(QFile::permissions(old) & others);
    ASSERT_TRUE(WriteINI(old, "Options", "Logging", "1"));
    EXPECT_FALSE(QFile::permissions(old) & others);
    EXPECT_EQ(ReadINI(old, "Now Playing", "Password", ""), "s3cret");

    const QString plain = dir + "/plain.ini";
    ASSERT_TRUE(WriteINI(plain, "Now Playing", "Password", ""));
    ASSERT_TRUE(WriteINI(plain, "Options", "Logging", "1"));
    WriteBytes(dir + "/reference", "x"); // the usual permissions of a new file
    EXPECT_EQ(QFile::permissions(plain), QFile::permissions(dir + "/reference"));
}

// A write that fails half way (here: the file size limit is hit) leaves the old file as it was and
// no temporary file behind.
TEST(Settings, FailedWriteLeavesOldFile) {
    const QString dir = TempDir();
    const QString file = dir + "/~autores.ini";
    const QByteArray old = "[AutoResume]\r\nGroup=3\r\n";
    WriteBytes(file, old);

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = WriteFileAtomic(file, QByteArray(4096, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, QString::fromLocal8Bit(strerror(EFBIG))); // the system's reason
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"~autores.ini"});
}

// The operator reads why a settings write failed, in the system's words.
TEST(Settings, WriteFailureMessageGivesTheReason) {
    const QString file = TempDir() + "/Jinglox.ini";
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 8;
    ScriptedBoxes boxes;
    boxes.expect("Error writing to INI file!\r\n" + file + "\r\n" +
                 QString::fromLocal8Bit(strerror(EFBIG)));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteINI(file, "Options", "Logging", "1");
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_FALSE(QFile::exists(file));
}

// A pipe or another special file in place of a settings file is refused at once: reading it
// would wait for a writer forever, and a save would replace it.
TEST(Settings, SpecialFilesRefusedAtOnce) {
    const QString pipe = TempDir() + "/Jinglox.ini";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(ReadINI(pipe, "Options", "Logging", "dflt"), "dflt");
    {
        ScriptedBoxes boxes;
        boxes.expect("Error writing to INI file!\r\n" + pipe + "\r\nNot a regular file");
        EXPECT_FALSE(WriteINI(pipe, "Options", "Logging", "1"));
    }
    QString error;
    EXPECT_FALSE(WriteFileAtomic(pipe, "x", &error));
    EXPECT_EQ(error, "Not a regular file");
    EXPECT_TRUE(QFileInfo::exists(pipe)); // still the pipe
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

// Temporary files of saves cut short by a kill are removed; other files, also ones of
// similar names, stay.
TEST(Settings, SaveLeftoversRemoved) {
    const QString dir = TempDir();
    const QStringList leftovers = {"~autores.ini.aB3xYz", "~autores.ini.000000"};
    const QStringList kept = {"~autores.ini", "~autores.ini.bak", "~autores.ini.aB3xYz7",
                              "Jinglox.ini.aB3xYz", "~autores.ini.ab-cde"};
    for (const QString& name : leftovers + kept)
        WriteBytes(dir + "/" + name, "x");
    RemoveSaveLeftovers(dir + "/~autores.ini");
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST(Settings, AtomicWriteReplacesAndKeepsPermissions) {
    const QString file = TempDir() + "/f.lyt";
    WriteBytes(file, "old");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(WriteFileAtomic(file, "new\r\n"));
    EXPECT_EQ(ReadBytes(file), QByteArray("new\r\n"));
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(file) & QFile::WriteOwner);

    // A settings file kept elsewhere through a link: the link stays, its file is replaced.
    const QString link = TempDir() + "/Jinglox.ini";
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(WriteFileAtomic(link, "linked\r\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(file), QByteArray("linked\r\n"));
}

// Links are followed only where nobody else can have placed them: the link and its file must
// belong to the user running the program. Another user's link, our link to another user's
// file and a link to nothing are refused, and nothing is written through them.
TEST(Settings, AtomicWriteFollowsOnlyOwnLinks) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    const uid_t other = 65534;
    const QString dir = TempDir();
    const QString theirs = dir + "/theirs", mine = dir + "/mine";
    WriteBytes(theirs, "system file");
    WriteBytes(mine, "my file");
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), other, other), 0);

    struct Case {
        const char* what;
        QString target;
        bool linkOfOther;
        const char* reason;
    } cases[] = {
        {"another user's link to my file", mine, true, "belongs to another user"},
        {"my link to another user's file", theirs, false, "file of another user"},
        {"my link to nothing", dir + "/missing", false, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = dir + "/Jinglox.ini";
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        if (c.linkOfOther) {
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), other, other), 0);
        }
        QString error;
        EXPECT_FALSE(WriteFileAtomic(link, "[x]\r\n", &error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(dir + "/missing"));
    }
    EXPECT_EQ(ReadBytes(theirs), QByteArray("system file"));
    EXPECT_EQ(ReadBytes(mine), QByteArray("my file"));

    // Replacing the link itself leaves any file it pointed to alone, a dangling one included.
    for (const QString& target : {theirs, dir + "/missing"}) {
        const QString link = dir + "/np.json";
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_TRUE(WriteFileAtomic(link, "{}", nullptr, AtomicReplaceLink | AtomicNoSync));
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(ReadBytes(link), QByteArray("{}"));
    }
    EXPECT_EQ(ReadBytes(theirs), QByteArray("system file"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing"));
}

// Log lines: nothing from a name or a device splits a line or reaches a terminal as a command.
TEST(TextCodec, EscapeControlsInLogLines) {
    const struct {
        QString in;
        const char* out;
    } cases[] = {
        {"plain C:\\a.wav", "plain C:\\a.wav"},
        {"a\r\nb", "a\\x0D\\x0Ab"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {QString::fromUtf16(u"tab\t nel\u0085 del\u007f"), "tab\\x09 nel\\x85 del\\x7F"},
        {QString::fromUtf16(u"ls\u2028ps\u2029"), "ls\\u2028ps\\u2029"},
        {QString::fromUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeControls(c.in), QString::fromUtf8(c.out)) << c.out;
}

TEST(TextCodec, Utf8OrWindows1252) {
    EXPECT_EQ(DecodeText("Caf\xC3\xA9"), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(DecodeText("\xEF\xBB\xBFok"), "ok");
    // Every upper byte of Windows-1252, including the five unassigned ones.
    EXPECT_EQ(DecodeText("\x80\x81\x8D\x9F\xA0\xFF"),
              QString::fromUtf8("\xE2\x82\xAC\xC2\x81\xC2\x8D\xC5\xB8\xC2\xA0\xC3\xBF"));
    // Forms that are not UTF-8: overlong, surrogate, cut at the end, above U+10FFFF.
    for (const QByteArray& bad : {QByteArray("\xC0\xAF"), QByteArray("\xED\xA0\x80"),
                                  QByteArray("ab\xE2\x82"), QByteArray("\xF4\x90\x80\x80")}) {
        EXPECT_FALSE(IsValidUtf8(bad)) << bad.toHex().constData();
        EXPECT_EQ(DecodeText(bad).size(), bad.size());
    }
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x8E\xB5"));
    EXPECT_EQ(EncodeText(QString::fromUtf8("\xE2\x82\xAC")), QByteArray("\xE2\x82\xAC"));
}
