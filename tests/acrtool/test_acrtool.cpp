// The real acrtool program on files made for each case: what it prints, what it reports on
// stderr, and its exit status.
#include "asrun.h"
#include "audiofixtures.h"
#include "autocart.h"
#include "mp3fixtures.h"
#include "testenv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// status stays -1 when the program did not start, crashed or ran past the time limit. The cases
// expect 0, 1 or 2, so such a run cannot pass for a result.
struct ToolRun {
    int status = -1;
    QString out, err;
};

ToolRun acrtool(const QStringList& args) {
    QProcess p;
    p.start(QString(JINGLOX_BIN_DIR) + "/acrtool", args);
    ToolRun r;
    // The exit code means something only after a normal exit, so a crash is turned away here as
    // well. On a timeout the QProcess destructor kills the program on return.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Audio files and AutoCart files in one directory; "%" in texts stands for it.
struct Station {
    // Set before the constructor body runs, which needs the directory for each file it writes.
    QString dir = TempDir();
    Station() {
        MakeWav(dir, "one.wav", 1.0, 8000, 1, 16, 0);
        MakeWav(dir, "two.wav", 2.0, 8000, 1, 16, 0);
        // This length is behind the totals expected below: group 1 of show.acr is 1.000 + 2.612 =
        // 3.612 s, and with two.wav the whole file is 5.612 s.
        WriteBytes(dir + "/frames.mp3", Mp3Frame(Mp3FrameHeader(3, 1, 9, 0), 417 * 100)); // 2.612 s
        WriteBytes(dir + "/broken.wav", QByteArray(60, 'x'));
        for (const char* name : {"a.flac", "a.ogg", "a.opus"})
            MakeEncoded(dir, name, 0.5);
        // A copy broken off after 5,000 bytes of a file whose header claims 80 s.
        MakeWav(dir, "cut.wav", 80.0, 44100, 2, 16, 0);
        // The header still claims 80 x 44100 x 2 channels x 2 bytes = 14112000 bytes of audio,
        // while 5000 less 44 bytes of header leaves 4956; check must print both figures.
        QFile(dir + "/cut.wav").resize(5000);
        write("cut.acr",
              {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "%/cut.wav", "", "[End]"});
        // Group 2 is present but empty, which differs from a group that is absent: list prints
        // nothing for it and succeeds, and check shows it with 0 entries.
        write("show.acr", {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "%/frames.mp3", "",
                           "[Group 2]", "", "[Group 3]", "%/two.wav", "", "[End]"});
        // Group numbers run from 1 to 999, so 1000 damages the file as a whole: groups and list
        // refuse it, even though group 1 before it is sound.
        write("bad.acr", {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "", "[Group 1000]",
                          "%/two.wav", "", "[End]"});
        // Group 2 is absent here yet counts towards the 3 groups check reports, because the
        // highest number is 3. The missing and the unmeasurable file count as entries but add no
        // time, which leaves 1.000 + 2.000 = 3 s.
        write("gaps.acr", {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "%/gone.wav",
                           "%/broken.wav", "", "[Group 3]", "%/two.wav", "", "[End]"});
        // The old heading and the old spelling of the end line, which normalize must accept and
        // replace.
        write("old.acr", {"[RUNPLEX BREAK FILE]", "[Group 1]", "%/one.wav", "", "[END]"});
        write("notacr.acr", {"hello", "[Group 1]", "%/one.wav", ""});
        // As a Linux text editor saves it.
        write("lf.acr",
              {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "%/frames.mp3", "", "[Group 2]",
               "", "[Group 3]", "%/two.wav", "", "[End]"},
              "\n");
        // Unlike 1000, the numbers 0 and -1 are not reported as a damaged group line; check says
        // instead that there is no group the player can play.
        write("zero.acr", {"[Jinglox AutoCart File]", "[Group 0]", "%/one.wav", "", "[End]"});
        write("minus.acr", {"[Jinglox AutoCart File]", "[Group -1]", "%/one.wav", "", "[End]"});
        // The NUL is joined on as a QChar because a plain string literal would end at it. The tool
        // prints it as the visible sign U+2400.
        write("nul.acr", {"[Jinglox AutoCart File]", "[Group 1]",
                          QString("%/one.wav") + QChar(0) + "x", "%/two.wav", "", "[End]"});
        // Saved by an editor that let a name with line breaks through: its pieces are lines.
        MakeWav(dir, "jingle\n[End]\n.wav", 1.0, 8000, 1, 16, 0);
        write("split.acr", {"[Jinglox AutoCart File]", "[Group 1]", "%/one.wav", "%/jingle",
                            "[End]", ".wav", "", "[Group 2]", "%/two.wav", "", "[End]"});
        // Opening a pipe to read waits until some program opens it to write. Nothing here ever
        // does, so a tool that tried would hang until the time limit of the run.
        mkfifo(QFile::encodeName(dir + "/fifo.ini").constData(), 0600);
        QFile huge(dir + "/huge.acr");
        if (huge.open(QIODevice::WriteOnly)) {
            huge.write("[Jinglox AutoCart File]\r\n[Group 1]\r\n");
            // One byte over the limit is enough to be refused. The file opens with a proper
            // heading and group line, so it is not turned away for lacking them.
            huge.resize(MaxAutoCartBytes + 1); // sparse: no disk space
        }
    }
    // text is taken by value, so the replacement changes a copy and the table of cases keeps its
    // "%". Each "%" is replaced, so no fixture name may hold one of its own.
    QString at(QString text) const { return text.replace("%", dir); }
    // Each line gets the line end, the last one too, and an empty string becomes the blank line
    // that follows a group's entries. Only lf.acr asks for another line end than CR LF.
    void write(const QString& name, const QStringList& lines,
               const QByteArray& end = "\r\n") const {
        QByteArray b;
        for (const QString& l : lines)
            b += at(l).toUtf8() + end;
        WriteBytes(dir + "/" + name, b);
    }
};
} // namespace

// One Station serves the whole table. Each normalize and ini set in it is expected to fail, so no
// case depends on a file that an earlier one wrote.
TEST(Acrtool, Commands) {
    Station s;
    struct Case {
        QStringList args;
        // 0 means done with nothing to report, 1 that length or check found something wrong with
        // the audio or the list, 2 that the request could not be carried out. The same damaged
        // file can therefore give 1 from check and 2 from groups.
        int status;
        // Compared whole, so it also shows that length goes on after a bad file and prints the
        // good ones. Clock times drop the fraction instead of rounding: 5.612 s is 0:00:05.
        QString out;
        QString err; // contained in stderr; empty: stderr must be empty
    } cases[] = {
        {{"length", "%/one.wav", "%/two.wav"}, 0, "1.000\t%/one.wav\n2.000\t%/two.wav\n", ""},
        // Frame headers with no audio behind them: measurable, but the decoder plays nothing.
        {{"length", "%/frames.mp3"},
         1,
         "",
         "acrtool: Not a playable audio file (WAV, MP3, FLAC, Ogg, Opus): %/frames.mp3\n"},
        {{"length", "%/broken.wav", "%/one.wav"},
         1,
         "1.000\t%/one.wav\n",
         "acrtool: Not a playable audio file (WAV, MP3, FLAC, Ogg, Opus): %/broken.wav\n"},
        {{"length", "%/show.acr"},
         1,
         "",
         "acrtool: Not a playable audio file (WAV, MP3, FLAC, Ogg, Opus): %/show.acr\n"},
        {{"length", "%/a.flac", "%/a.ogg", "%/a.opus"},
         0,
         "0.500\t%/a.flac\n0.500\t%/a.ogg\n0.500\t%/a.opus\n",
         ""},
        {{"length", "%/gone.wav", "%/one.wav"},
         2,
         "1.000\t%/one.wav\n",
         "acrtool: file not found: %/gone.wav\n"},
        {{"groups", "%/show.acr"}, 0, "3\n", ""},
        {{"groups", "%/lf.acr"}, 0, "3\n", ""},
        {{"list", "%/lf.acr", "1"}, 0, "%/one.wav\n%/frames.mp3\n", ""},
        {{"total", "%/lf.acr"}, 0, "5.612\t 0:00:05\n", ""},
        {{"groups", "%/huge.acr"},
         2,
         "",
         "acrtool: cannot read %/huge.acr: The file is larger than 64 MB"},
        {{"check", "%/huge.acr"}, 2, "", "acrtool: cannot read %/huge.acr: The file is larger"},
        // An entry holding a NUL stays on its own line, visibly, and is no file.
        {{"list", "%/nul.acr", "1"}, 0, "%/one.wav\u2400x\n%/two.wav\n", ""},
        {{"check", "%/nul.acr"},
         1,
         "Group 1: 2 entries, 0:00:02\n  missing: %/one.wav\u2400x\n"
         "1 group, 2 entries, 0:00:02: 1 missing\n",
         ""},
        // Refusals print no figure that would read as a count or a time.
        {{"groups", "%/bad.acr"}, 2, "", "File Error: Invalid ACR File!!!\n"},
        {{"groups", "%/notacr.acr"}, 2, "", "acrtool: not a Jinglox AutoCart file: %/notacr.acr\n"},
        {{"total", "%/notacr.acr"}, 2, "", "acrtool: not a Jinglox AutoCart file: %/notacr.acr\n"},
        {{"total", "/dev/null"}, 2, "", "acrtool: not a regular file: /dev/null\n"},
        {{"groups", "%"}, 2, "", "acrtool: is a directory: %\n"},
        {{"check", "%/cut.acr"},
         1,
         "Group 1: 2 entries, 0:00:01\n  cut short: %/cut.wav: the header claims 14112000 bytes "
         "of audio, the file holds 4956\n1 group, 2 entries, 0:00:01: 1 cut short\n",
         ""},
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
        {{"check", "%/lf.acr"},
         0,
         "Group 1: 2 entries, 0:00:03\nGroup 2: 0 entries, 0:00:00\nGroup 3: 1 entry, 0:00:02\n"
         "3 groups, 3 entries, 0:00:05: every file present and measurable\n",
         ""},
        // The name is found and shown whole; the player stops at its "[End]" piece.
        {{"check", "%/split.acr"},
         1,
         "Group 1: 2 entries, 0:00:01\n  missing: %/jingle\nGroup 2: not in the file\n"
         "Line 4: the name of %/jingle\\x0A[End]\\x0A.wav holds a line break, which an AutoCart "
         "file cannot hold\n2 groups, 2 entries, 0:00:01: 1 name split by a line break, 1 missing, "
         "1 group not in the file\n",
         ""},
        // The player can play nothing from these.
        {{"check", "%/zero.acr"},
         1,
         "0 groups, 0 entries, 0:00:00: no group the player can play\n",
         ""},
        {{"check", "%/minus.acr"},
         1,
         "0 groups, 0 entries, 0:00:00: no group the player can play\n",
         ""},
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
        // A pipe is refused at once instead of waiting for a writer.
        {{"ini", "get", "%/fifo.ini", "Options", "Key", "dflt"},
         2,
         "",
         "acrtool: cannot read %/fifo.ini: Not a regular file\n"},
        {{"ini", "set", "%/fifo.ini", "Options", "Key", "1"},
         2,
         "",
         "acrtool: cannot read %/fifo.ini: Not a regular file\n"},
        {{}, 2, "", "acrtool: no command given; see acrtool --help\n"},
        {{"play", "%/show.acr"}, 2, "", "acrtool: unknown command \"play\"; see acrtool --help\n"},
        {{"groups"}, 2, "", "acrtool: wrong arguments; usage: acrtool groups ACR\n"},
        {{"length"}, 2, "", "acrtool: wrong arguments; usage: acrtool length AUDIO...\n"},
    };
    for (const Case& c : cases) {
        QStringList args;
        // The arguments, the expected output and the expected message all pass through at(), so
        // the paths the tool prints can be compared with those it was given.
        for (const QString& a : c.args)
            args << s.at(a);
        const ToolRun r = acrtool(args);
        const QString name = args.join(' ');
        EXPECT_EQ(r.status, c.status) << qPrintable(name);
        EXPECT_EQ(r.out, s.at(c.out)) << qPrintable(name);
        // Some messages go on with a usage text or the system's own reason, so the table may give
        // just their opening words.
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
    // The input has the old heading and end line, so a plain copy of it would not equal the
    // expected bytes.
    ASSERT_EQ(acrtool({"normalize", s.dir + "/old.acr", s.dir + "/new.acr"}).status, 0);
    // The text of group 1 stands at index 1 of the list, behind an empty element 0.
    const QByteArray expected = AutoCartBytes({"", s.at("%/one.wav\r\n")}, 1);
    EXPECT_EQ(ReadBytes(s.dir + "/new.acr"), expected);
    // Input and output are the same file here, so this also shows that normalize can replace the
    // file it has read.
    ASSERT_EQ(acrtool({"normalize", s.dir + "/new.acr", s.dir + "/new.acr"}).status, 0);
    EXPECT_EQ(ReadBytes(s.dir + "/new.acr"), expected);
    // A file with LF line ends keeps every group, and is written with CR LF.
    ASSERT_EQ(acrtool({"normalize", s.dir + "/lf.acr", s.dir + "/lf-out.acr"}).status, 0);
    ASSERT_EQ(acrtool({"normalize", s.dir + "/show.acr", s.dir + "/show-out.acr"}).status, 0);
    // Both inputs hold the same groups and differ only in their line ends, so equal results show
    // that the line ends made no difference.
    EXPECT_EQ(ReadBytes(s.dir + "/lf-out.acr"), ReadBytes(s.dir + "/show-out.acr"));
    // Two results that had both lost their last group would be equal as well, so group 3 is looked
    // for on its own, with CR LF behind its heading.
    EXPECT_TRUE(
        ReadBytes(s.dir + "/lf-out.acr").contains("[Group 3]\r\n" + s.at("%/two.wav").toUtf8()));
}

// ini set writes a value that ini get reads back; other lines of a hand-edited file stay.
TEST(Acrtool, IniProvisioning) {
    Station s;
    const QString ini = s.dir + "/Jinglox.ini";
    // The blanks around "=" and the comment line are what hand editing leaves behind; ini set has
    // to find the key in spite of them.
    WriteBytes(ini, "; studio 2\r\n[Options]\r\nShowPaths = 0\r\n");
    // The section is spelled "options" here and "[Options]" in the file. It must match whatever
    // the case, or the old value 0 would stay in the section that is read first.
    EXPECT_EQ(acrtool({"ini", "set", ini, "options", "ShowPaths", "1"}).status, 0);
    // Neither the section nor the key exists yet, so both are created.
    EXPECT_EQ(acrtool({"ini", "set", ini, "Logs", "LogDir", "/var/log/radio"}).status, 0);
    // The default "x" differs from the stored value, so a key that was not found cannot look like
    // a success.
    EXPECT_EQ(acrtool({"ini", "get", ini, "OPTIONS", "showpaths", "x"}).out, "1\n");
    EXPECT_EQ(acrtool({"ini", "get", ini, "Logs", "LogDir", "x"}).out, "/var/log/radio\n");
    // The comparison stops before the ShowPaths line, since that line is rewritten by ini set and
    // its new spacing is not laid down here.
    EXPECT_TRUE(ReadBytes(ini).startsWith("; studio 2\r\n[Options]\r\n"));
}

// Files the user may not read: every command fails with exit status 2 and the system's reason,
// never prints a result of 0. Run as an unprivileged user, since root reads every file.
TEST(Acrtool, UnreadableFilesFail) {
    Station s;
    QStringList wrapper;
    if (geteuid() == 0) {
        // Root reads files whatever their mode, so without a way to give up that right the test
        // could prove nothing and is skipped.
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "running as root without setpriv";
        // These are the arguments of setpriv: user, group and extra groups are dropped first, then
        // comes the program to run, and each command's own arguments are added behind it.
        wrapper = {"--reuid=65534", "--regid=65534", "--clear-groups",
                   QString(JINGLOX_BIN_DIR) + "/acrtool"};
        // The other user must be able to enter the directory; otherwise the failure would come
        // from the path and not from the locked file.
        ASSERT_EQ(chmod(QFile::encodeName(s.dir).constData(), 0755), 0);
    }
    for (const char* name : {"show.acr", "frames.mp3"}) {
        const QString locked = s.dir + "/locked-" + name;
        ASSERT_TRUE(QFile::copy(s.dir + "/" + name, locked));
        // Mode 0 shuts out the owner too, which matters when the tests run as an ordinary user who
        // owns these files. Copies are locked so that the originals stay readable.
        ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    }
    WriteBytes(s.dir + "/locked.ini", "[Options]\r\nKey=1\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(s.dir + "/locked.ini").constData(), 0), 0);
    // The ini case matters because a missing file gives the default: a locked one must not print
    // "dflt" as if the key were merely absent.
    const QStringList commands[] = {
        {"groups", "%/locked-show.acr"},
        {"list", "%/locked-show.acr", "1"},
        {"total", "%/locked-show.acr"},
        {"check", "%/locked-show.acr"},
        {"normalize", "%/locked-show.acr", "%/out.acr"},
        {"length", "%/locked-frames.mp3"},
        {"ini", "get", "%/locked.ini", "Options", "Key", "dflt"},
    };
    for (const QStringList& command : commands) {
        QStringList args;
        for (const QString& a : command)
            args << s.at(a);
        QProcess p;
        // The acrtool helper above starts the program directly, so it cannot be used where setpriv
        // has to come first.
        if (wrapper.isEmpty())
            p.start(QString(JINGLOX_BIN_DIR) + "/acrtool", args);
        else
            p.start("setpriv", wrapper + args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString name = command.join(' ');
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 2) << qPrintable(name);
        // Even a 0 or an empty total on standard output would be taken for a result by a script.
        EXPECT_EQ(p.readAllStandardOutput(), "") << qPrintable(name);
        EXPECT_TRUE(err.contains(": Permission denied")) << qPrintable(name + "\n" + err);
    }
}

TEST(Acrtool, Help) {
    for (const char* flag : {"--help", "-h"}) {
        const ToolRun r = acrtool({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.startsWith("Usage: acrtool COMMAND"));
        // The two blanks in front tie the match to the indented list of commands, so that a word
        // like "list" in running text does not count.
        for (const char* command : {"length", "groups", "list", "total", "normalize", "check",
                                    "ini get", "ini set", "analyse"})
            EXPECT_TRUE(r.out.contains(QString("  ") + command)) << command;
    }
}

// A day's totals from the as-run log in a given directory or the player's log directory.
TEST(Acrtool, AsRunTotals) {
    const QString logs = TempDir();
    AsRunEntry e;
    // The date of the start decides the log file's name, asrun-2026-05-06.csv, which is used
    // below.
    e.start = QDateTime(QDate(2026, 5, 6), QTime(9, 0));
    e.end = e.start.addSecs(200);
    e.list = "autocart";
    e.group = 1;
    e.path = "/audio/a.wav";
    e.plannedMs = 200000;
    e.playedMs = 200000;
    ASSERT_TRUE(AppendAsRun(logs, e));
    // The same entry is used again, so start, end, group and path carry over. Its times still span
    // 200 s while playedMs is 2500, so the expected 0:00:02.500 shows that the totals use
    // playedMs.
    e.list = "cart1";
    e.plannedMs = 10000;
    e.playedMs = 2500;
    e.ended = AsRunEnd::Skipped;
    ASSERT_TRUE(AppendAsRun(logs, e));

    const QString file = logs + "/asrun-2026-05-06.csv";
    ToolRun r = acrtool({"asrun", "2026-05-06", logs});
    EXPECT_EQ(r.status, 0) << qPrintable(r.err);
    // The day's line adds both lists: 200000 + 10000 ms planned is 0:03:30.000, and 200000 + 2500
    // ms played is 0:03:22.500. The first entry left its ending at the default, which counts as
    // played.
    EXPECT_EQ(r.out, file + "\n"
                            "autocart: 1 file, planned 0:03:20.000, played 0:03:20.000\n"
                            "cart1: 1 file, planned 0:00:10.000, played 0:00:02.500\n"
                            "played 1, skipped 1, stopped 0, could not be read 0, output silent 0\n"
                            "day: 2 files, planned 0:03:30.000, played 0:03:22.500\n");

    // A record a crash cut short is reported, and the rest still counted.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The record stops inside an open quote with no line end, as a write broken off halfway would
    // leave it.
    f.write("2026-05-06 10:00:00.000,\"cut");
    f.close();
    r = acrtool({"asrun", "2026-05-06", logs});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.endsWith("day: 2 files, planned 0:03:30.000, played 0:03:22.500\n"));
    EXPECT_EQ(r.err, "acrtool: 1 record in " + file + " could not be read\n");

    // A day without a log is named together with the path that was looked for, so the operator can
    // see which directory was searched.
    EXPECT_EQ(acrtool({"asrun", "2026-05-07", logs}).err,
              "acrtool: no as-run log of 2026-05-07: " + logs + "/asrun-2026-05-07.csv\n");
    EXPECT_EQ(acrtool({"asrun", "6 May", logs}).status, 2);

    // Without a directory: the one the player's settings name.
    const QString home = TempDir();
    WriteBytes(home + "/Jinglox.ini", ("[Logs]\r\nPath=" + logs + "\r\n").toUtf8());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child gets this variable. It is added to a copy of the system environment because
    // setProcessEnvironment replaces the whole environment and does not add to it.
    env.insert("JINGLOX_HOME", home);
    p.setProcessEnvironment(env);
    p.start(QString(JINGLOX_BIN_DIR) + "/acrtool", {"asrun", "2026-05-06"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The log still ends in the broken record, so only the first line is checked: it names the
    // file and so proves which directory was used.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(file + "\n"));
}

// Figures of a padded tone, of silence and of every file of an AutoCart file, as a table and as
// JSON; a missing file is reported and fails the command, and the cache the programs read is
// filled.
TEST(Acrtool, Analyse) {
    const QString home = FreshHome(), dir = TempDir();
    // One second of silence, three of tone and half a second of silence put the cue points at
    // 1.000 and 4.000 and the length at 4.500.
    const QString tone = MakeToneWav(dir, "tone.wav", {{1, -INFINITY}, {3, -20}, {0.5, -INFINITY}});
    const QString silent = MakeToneWav(dir, "silent.wav", {{1, -INFINITY}});
    // analyse takes the entries out of an AutoCart file, where length would refuse the same file
    // as not playable.
    WriteBytes(dir + "/list.acr", "[Jinglox AutoCart File]\r\n[Group 1]\r\n" + tone.toUtf8() +
                                      "\r\n" + dir.toUtf8() + "/gone.wav\r\n\r\n[End]\r\n");

    const ToolRun table = acrtool({"analyse", tone, silent});
    EXPECT_EQ(table.status, 0) << qPrintable(table.err);
    const QStringList lines = table.out.split('\n', Qt::SkipEmptyParts);
    // The heading and one row for each of the two files; the rows are read by index below, so a
    // wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("    LUFS    LRA   dBTP     CUE-IN    CUE-OUT"));
    // The first two columns, loudness and range, are left out because they are not exact; the JSON
    // part checks the loudness with a tolerance. Splitting at blanks needs paths that hold none.
    EXPECT_EQ(lines[1].split(' ', Qt::SkipEmptyParts).mid(2),
              QStringList({"-20.0", "1.000", "4.000", "4.000", "4.500", tone}));
    // Silence has no sound to place cue points by, so they keep the whole file: in at 0.000 and
    // out at its full length of 1.000.
    EXPECT_EQ(lines[2].split(' ', Qt::SkipEmptyParts),
              QStringList({"-inf", "0.0", "-inf", "0.000", "1.000", "1.000", "1.000", silent}));
    // The tab behind the path makes sure that the whole path was stored as a field, not just the
    // beginning of a longer one.
    EXPECT_TRUE(ReadBytes(home + "/Analysis.cache").contains(tone.toUtf8() + '\t'));

    const ToolRun json = acrtool({"analyse", "--json", dir + "/list.acr"});
    EXPECT_EQ(json.status, 2);
    EXPECT_TRUE(json.err.contains("file not found: " + dir + "/gone.wav")) << qPrintable(json.err);
    const QJsonArray files = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // The missing file is reported on stderr alone, so standard output remains valid JSON and
    // still holds the file that could be measured.
    ASSERT_EQ(files.size(), 1);
    const QJsonObject o = files[0].toObject();
    EXPECT_EQ(o["path"].toString(), tone);
    // Measuring blocks that lie partly over the silence pull the result a little below -20, so
    // anything from -21.0 to -19.8 passes.
    EXPECT_NEAR(o["loudness_lufs"].toDouble(), -20.4, 0.6);
    EXPECT_EQ(o["cue_in_s"].toDouble(), 1.0);
    EXPECT_EQ(o["length_s"].toDouble(), 4.5);

    EXPECT_EQ(acrtool({"analyse"}).status, 2);
}
