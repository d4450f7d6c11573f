// The real acrtool program on files made for each case: what it prints, what it reports on
// stderr, and its exit status.
#include "audiofixtures.h"
#include "autocart.h"
#include "mp3fixtures.h"
#include "testenv.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {
struct ToolRun {
    int status = -1;
    QString out, err;
};

ToolRun acrtool(const QStringList& args) {
    QProcess p;
    p.start(QString(JINGLOX_BIN_DIR) + "/acrtool", args);
    ToolRun r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Audio files and AutoCart files in one directory; "%" in texts stands for it.
struct Station {
    QString dir = TempDir();
    Station() {
        MakeWav(dir, "one.wav", 1.0, 8000, 1, 16, 0);
        MakeWav(dir, "two.wav", 2.0, 8000, 1, 16, 0);
        WriteBytes(dir + "/frames.mp3", Mp3Frame(Mp3FrameHeader(3, 1, 9, 0), 417 * 100)); // 2.612 s
        WriteBytes(dir + "/broken.wav", QByteArray(60, 'x'));
        write("show.acr", {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "%/frames.mp3", "",
                           "[Group 2]", "", "[Group 3]", "%/two.wav", "", "[End]"});
        write("bad.acr", {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "", "[Group 1000]",
                          "%/two.wav", "", "[End]"});
        write("gaps.acr", {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "%/gone.wav",
                           "%/broken.wav", "", "[Group 3]", "%/two.wav", "", "[End]"});
        write("old.acr", {"[RUNPLEX BREAK FILE]", "[Group 1]", "%/one.wav", "", "[END]"});
        write("notacr.acr", {"hello", "[Group 1]", "%/one.wav", ""});
    }
    QString at(QString text) const { return text.replace("%", dir); }
    void write(const QString& name, const QStringList& lines) const {
        QByteArray b;
        for (const QString& l : lines)
            b += at(l).toUtf8() + "\r\n";
        WriteBytes(dir + "/" + name, b);
    }
};
} // namespace

TEST(Acrtool, Commands) {
    Station s;
    struct Case {
        QStringList args;
        int status;
        QString out;
        QString err; // contained in stderr; empty: stderr must be empty
    } cases[] = {
        {{"length", "%/one.wav", "%/frames.mp3", "%/two.wav"},
         0,
         "1.000\t%/one.wav\n2.612\t%/frames.mp3\n2.000\t%/two.wav\n",
         ""},
        {{"length", "%/broken.wav"}, 0, "0.000\t%/broken.wav\n", "Invalid .wav file!: ckID =xxxx"},
        {{"length", "%/gone.wav", "%/one.wav"},
         2,
         "1.000\t%/one.wav\n",
         "acrtool: file not found: %/gone.wav\n"},
        {{"groups", "%/show.acr"}, 0, "3\n", ""},
        {{"groups", "%/bad.acr"}, 2, "0\n", "File Error: Invalid ACR File!!!\n"},
        {{"list", "%/show.acr", "1"}, 0, "%/one.wav\n%/frames.mp3\n", ""},
        {{"list", "%/show.acr", "2"}, 0, "", ""},
        {{"list", "%/bad.acr", "2"}, 2, "", "File Error: Invalid ACR File!!!\n"},
        {{"list", "%/show.acr", "4"}, 2, "", "acrtool: no group 4 in %/show.acr\n"},
        {{"list", "%/show.acr", "x"}, 2, "", "acrtool: group number must be 1 to 999: x\n"},
        {{"total", "%/show.acr"}, 0, "5.612\t 0:00:05\n", ""},
        {{"total", "%/gone.acr"}, 2, "", "acrtool: file not found: %/gone.acr\n"},
        {{"check", "%/show.acr"},
         0,
         "Group 1: 2 entries, 0:00:03\nGroup 2: 0 entries, 0:00:00\nGroup 3: 1 entry, 0:00:02\n"
         "3 groups, 3 entries, 0:00:05: every file present and measurable\n",
         ""},
        {{"check", "%/gaps.acr"},
         1,
         "Group 1: 3 entries, 0:00:01\n  missing: %/gone.wav\n  measures 0: %/broken.wav\n"
         "Group 2: not in the file\nGroup 3: 1 entry, 0:00:02\n"
         "3 groups, 4 entries, 0:00:03: 1 missing, 1 measuring 0, 1 group not in the file\n",
         "Invalid .wav file!"},
        {{"check", "%/bad.acr"},
         1,
         "0 groups, 0 entries, 0:00:00: a damaged group line\n",
         "File Error: Invalid ACR File!!!\n"},
        {{"check", "%/notacr.acr"}, 1, "", "Invalid File!: Not a valid Jinglox AutoCart File!\n"},
        {{"normalize", "%/notacr.acr", "%/out.acr"},
         2,
         "",
         "AutoCart Editor: This is not a valid Runplex AutoCart File!\n"},
        {{"normalize", "%/gone.acr", "%/out.acr"}, 2, "", "acrtool: file not found: %/gone.acr\n"},
        {{"normalize", "%/show.acr", "%/missing/out.acr"}, 2, "", "acrtool: cannot write"},
        {{"ini", "get", "%/none.ini", "Options", "Key", "dflt"}, 0, "dflt\n", ""},
        {{"ini", "set", "%/missing/x.ini", "Options", "Key", "1"},
         2,
         "",
         "Error writing to INI file!"},
        {{"ini", "get", "%/x.ini", "Options"}, 2, "", "acrtool: wrong arguments; usage:"},
        {{}, 2, "", "acrtool: no command given; see acrtool --help\n"},
        {{"play", "%/show.acr"}, 2, "", "acrtool: unknown command \"play\"; see acrtool --help\n"},
        {{"groups"}, 2, "", "acrtool: wrong arguments; usage: acrtool groups ACR\n"},
        {{"length"}, 2, "", "acrtool: wrong arguments; usage: acrtool length AUDIO...\n"},
    };
    for (const Case& c : cases) {
        QStringList args;
        for (const QString& a : c.args)
            args << s.at(a);
        const ToolRun r = acrtool(args);
        const QString name = args.join(' ');
        EXPECT_EQ(r.status, c.status) << qPrintable(name);
        EXPECT_EQ(r.out, s.at(c.out)) << qPrintable(name);
        if (c.err.isEmpty())
            EXPECT_EQ(r.err, "") << qPrintable(name);
        else
            EXPECT_TRUE(r.err.contains(s.at(c.err))) << qPrintable(name + "\n" + r.err);
    }
}

// normalize reads as the editor does and writes as it saves: older spellings become current,
// and a file it wrote comes back unchanged.
TEST(Acrtool, Normalize) {
    Station s;
    ASSERT_EQ(acrtool({"normalize", s.dir + "/old.acr", s.dir + "/new.acr"}).status, 0);
    const QByteArray expected = AutoCartBytes({"", s.at("%/one.wav\r\n")}, 1);
    EXPECT_EQ(ReadBytes(s.dir + "/new.acr"), expected);
    ASSERT_EQ(acrtool({"normalize", s.dir + "/new.acr", s.dir + "/new.acr"}).status, 0);
    EXPECT_EQ(ReadBytes(s.dir + "/new.acr"), expected);
}

// ini set writes a value that ini get reads back; other lines of a hand-edited file stay.
TEST(Acrtool, IniProvisioning) {
    Station s;
    const QString ini = s.dir + "/Jinglox.ini";
    WriteBytes(ini, "; studio 2\r\n[Options]\r\nShowPaths = 0\r\n");
    EXPECT_EQ(acrtool({"ini", "set", ini, "options", "ShowPaths", "1"}).status, 0);
    EXPECT_EQ(acrtool({"ini", "set", ini, "Logs", "LogDir", "/var/log/radio"}).status, 0);
    EXPECT_EQ(acrtool({"ini", "get", ini, "OPTIONS", "showpaths", "x"}).out, "1\n");
    EXPECT_EQ(acrtool({"ini", "get", ini, "Logs", "LogDir", "x"}).out, "/var/log/radio\n");
    EXPECT_TRUE(ReadBytes(ini).startsWith("; studio 2\r\n[Options]\r\n"));
}

TEST(Acrtool, Help) {
    for (const char* flag : {"--help", "-h"}) {
        const ToolRun r = acrtool({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.startsWith("Usage: acrtool COMMAND"));
        for (const char* command :
             {"length", "groups", "list", "total", "normalize", "check", "ini get", "ini set"})
            EXPECT_TRUE(r.out.contains(QString("  ") + command)) << command;
    }
}
