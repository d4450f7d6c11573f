// The AutoCart format: the bytes the editor writes, and what each reader takes from a file.
#include "autocart.h"
#include "testenv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Files are numbered from a counter that lives as long as the process, in one directory made on
// the first call, so a test can write many files (f1.acr, f2.acr and so on) without one replacing
// another. The path is new at each call; a test that needs the same file twice must keep the
// returned path.
QString writeAcr(const QByteArray& bytes) {
    static const QString dir = TempDir();
    static int n = 0;
    const QString path = dir + QString("/f%1.acr").arg(++n);
    WriteBytes(path, bytes);
    return path;
}

// Lines joined with CR LF (or the given line end) after each one.
QByteArray crlf(const QStringList& lines, const QByteArray& end = "\r\n") {
    // The end is added after the last line too, so an empty string in the list becomes an empty
    // line: {"a", ""} gives a CR LF CR LF. A list that stops at an entry therefore ends without
    // the empty line that closes a group, which is how the tables below build a file that ends
    // inside a group.
    QByteArray b;
    for (const QString& l : lines)
        b += l.toUtf8() + end;
    return b;
}

// Every reader takes a line end of CR LF, a lone CR or a lone LF (as Linux editors write).
const QByteArray kLineEnds[] = {"\r\n", "\r", "\n"};
} // namespace

// A new document, and the two-group example with an empty second group, byte for byte.
TEST(AutoCartWriter, WritesExactBytes) {
    // The list is indexed by group number, so index 0 is a placeholder and group 1 stands at index
    // 1. The second argument is the number of the last group to write. An empty group still gets
    // its group line and its closing empty line.
    EXPECT_EQ(AutoCartBytes({"", ""}, 1),
              QByteArray("[Jinglox AutoCart File]\r\n[Group 1]\r\n\r\n[End]\r\n"));
    // The text of a group carries a line end after each entry, the last one included. The writer
    // adds just the empty line that closes the group, so text without its final line end would not
    // give the bytes expected here.
    EXPECT_EQ(
        AutoCartBytes(
            {"", "C:\\Audio\\Spots\\spot12.wav\r\nC:\\Audio\\Liners\\top of hour.mp3\r\n", ""}, 2),
        crlf({"[Jinglox AutoCart File]", "[Group 1]", "C:\\Audio\\Spots\\spot12.wav",
              "C:\\Audio\\Liners\\top of hour.mp3", "", "[Group 2]", "", "[End]"}));
    // An empty middle group is its group line followed directly by the empty line; group
    // numbers have no leading zeros.
    QStringList groups(1000);
    // A list of 1000 is needed for index 999 to exist, because index 0 is not a group.
    groups[999] = "/a/z.wav\r\n";
    const QByteArray big = AutoCartBytes(groups, 999);
    // The CR LF in front pins the group line to the start of a line, and a number written as 042
    // would not match.
    EXPECT_TRUE(big.contains("\r\n[Group 42]\r\n\r\n[Group 43]\r\n"));
    EXPECT_TRUE(big.endsWith("[Group 999]\r\n/a/z.wav\r\n\r\n[End]\r\n"));
}

// Paths outside ASCII are written as UTF-8; a file from an older system in Windows-1252 reads.
TEST(AutoCartWriter, EncodingRoundTrip) {
    // The empty file serves to get an unused path; the writer then replaces it.
    const QString path = writeAcr({});
    ASSERT_TRUE(WriteAutoCartFile(path, {"", "/m\u00fcsik/caf\u00e9 \u266a.mp3\r\n"}, 1));
    // The raw bytes are compared, since reading the file back through the same code would hide an
    // error made alike in both directions. U+00FC must be C3 BC, U+00E9 must be C3 A9 and U+266A
    // must be E2 99 AA.
    EXPECT_TRUE(ReadBytes(path).contains("/m\xc3\xbcsik/caf\xc3\xa9 \xe2\x99\xaa.mp3\r\n"));
    AutoCartDocument doc;
    ASSERT_EQ(ReadAutoCartForEditor(path, doc).Status, AutoCartReadStatus::Ok);
    EXPECT_EQ(doc.Groups[1], "/m\u00fcsik/caf\u00e9 \u266a.mp3\r\n");

    // The single bytes FC and E9 do not form valid UTF-8 here, so the line has to be read as
    // Windows-1252, where they are U+00FC and U+00E9.
    const QString old =
        writeAcr("[Jinglox AutoCart File]\r\n[Group 1]\r\n/m\xfcsik/caf\xe9.wav\r\n\r\n[End]\r\n");
    EXPECT_EQ(ReadAutoCartGroup(old, 1).Entries, QStringList{"/m\u00fcsik/caf\u00e9.wav"});
}

// Writing into a missing directory fails with a reason and creates nothing; an existing file
// is replaced whole.
TEST(AutoCartWriter, FailureLeavesNothing) {
    const QString dir = TempDir();
    int number = 0;
    QString why;
    EXPECT_FALSE(WriteAutoCartFile(dir + "/missing/x.acr", {"", ""}, 1, &number, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(dir + "/missing"));

    const QString path = dir + "/x.acr";
    // The old content is far longer than the new one, so a writer that overwrote the start without
    // cutting the file would leave a tail of x and fail the comparison below.
    WriteBytes(path, QByteArray(5000, 'x'));
    ASSERT_TRUE(WriteAutoCartFile(path, {"", ""}, 1));
    EXPECT_EQ(ReadBytes(path), AutoCartBytes({"", ""}, 1));
}

// Saved, opened and saved again: identical bytes; older tags and "[END]" come back in the
// current spelling.
TEST(AutoCartWriter, EditorRoundTrip) {
    // Group 2 is left empty between two filled ones, so a reader that dropped or joined empty
    // groups would move /c.wav to another number and change the bytes.
    const QByteArray written =
        AutoCartBytes({"", "/a/1.wav\r\n/a/2 b.mp3\r\n", "", "/c.wav\r\n"}, 3);
    AutoCartDocument doc;
    ASSERT_EQ(ReadAutoCartForEditor(writeAcr(written), doc).Status, AutoCartReadStatus::Ok);
    // Groups and HighestGroup have the form the writer takes, index 0 unused, and can be passed on
    // as they are.
    EXPECT_EQ(AutoCartBytes(doc.Groups, doc.HighestGroup), written);
    EXPECT_EQ(doc.GroupLineNumbers, QList<int>({1, 2, 3}));

    for (const char* header : {"[RUNPLEX AUTOCART FILE]", "[RUNPLEX BREAK FILE]"}) {
        QByteArray old = written;
        old.replace("[Jinglox AutoCart File]", header);
        old.replace("[End]", "[END]");
        // The same document is filled again in each round. If a read added to the former entries
        // instead of replacing them, the bytes would no longer equal the first writing.
        ASSERT_EQ(ReadAutoCartForEditor(writeAcr(old), doc).Status, AutoCartReadStatus::Ok);
        EXPECT_EQ(AutoCartBytes(doc.Groups, doc.HighestGroup), written) << header;
    }
}

// The editor compares just the beginning of the line, in any case: "[JINGLOX AUTOCART whatever"
// passes, and "[RUNPLEX BREAKING NEWS" passes because it begins with "[RUNPLEX BREAK". The player
// wants the whole line, so one trailing blank is enough to fail. The player also takes "[JINGLOX
// BREAK FILE]", which the editor refuses, so neither rule contains the other.
TEST(AutoCartHeaders, EditorAndPlayerRules) {
    struct Case {
        const char* line;
        bool editor, player;
    } cases[] = {
        {"[Jinglox AutoCart File]", true, true},   {"[jinglox autocart file]", true, true},
        {"[RUNPLEX AUTOCART FILE]", true, true},   {"[Runplex Break File]", true, true},
        {"[JINGLOX BREAK FILE]", false, true},     {"[jinglox break file]", false, true},
        {"[Jinglox AutoCart File] ", true, false}, {"[JINGLOX AUTOCART whatever", true, false},
        {"[RUNPLEX BREAKING NEWS", true, false},   {" [Jinglox AutoCart File]", false, false},
        {"[Jinglox AutoCar", false, false},        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorAcceptsHeader(c.line), c.editor) << c.line;
        EXPECT_EQ(PlayerAcceptsHeader(c.line), c.player) << c.line;
        // The same line is checked again as the first line of a real file, so the file check and
        // the line check cannot drift apart.
        EXPECT_EQ(FileHasPlayerHeader(writeAcr(QByteArray(c.line) + "\r\n[Group 1]\r\n")), c.player)
            << c.line;
    }
    // Only the first line counts, whatever ends it.
    EXPECT_TRUE(FileHasPlayerHeader(writeAcr("[Jinglox AutoCart File]")));
    EXPECT_TRUE(FileHasPlayerHeader(writeAcr("[Jinglox AutoCart File]\rrest")));
    EXPECT_TRUE(FileHasPlayerHeader(writeAcr("[Jinglox AutoCart File]\n[Group 1]\n")));
    // The text after the bracket belongs to the first line, so the whole-line rule of the player
    // refuses it.
    EXPECT_FALSE(FileHasPlayerHeader(writeAcr("[Jinglox AutoCart File] x\n[Group 1]\n")));
    EXPECT_FALSE(FileHasPlayerHeader(writeAcr("")));
    EXPECT_FALSE(FileHasPlayerHeader(TempDir() + "/missing.acr"));
}

// CR directly followed by LF is one line end; otherwise a CR or an LF ends a line by itself. A
// line end at the very end of the text opens no further empty line, so "a" with and without CR LF
// both give one line.
TEST(AutoCartLines, SplitRules) {
    EXPECT_EQ(SplitAutoCartLines(""), QStringList());
    EXPECT_EQ(SplitAutoCartLines("a"), QStringList{"a"});
    EXPECT_EQ(SplitAutoCartLines("a\r\n"), QStringList{"a"});
    EXPECT_EQ(SplitAutoCartLines("a\r\n\r\nb"), QStringList({"a", "", "b"}));
    // After b comes a lone CR, which ends b, and then a CR LF pair, which ends an empty line:
    // three lines, not four.
    EXPECT_EQ(SplitAutoCartLines("a\rb\r\r\n"), QStringList({"a", "b", ""}));
    EXPECT_EQ(SplitAutoCartLines("a\nb\r\n\n"), QStringList({"a", "b", ""}));
    // LF followed by CR is no pair. The LF ends a, the CR ends an empty line, and b follows.
    EXPECT_EQ(SplitAutoCartLines("a\n\rb\n"), QStringList({"a", "", "b"}));
}

// Each line is decoded on its own: an old Windows-1252 line costs a valid UTF-8 line nothing,
// whichever comes first, and a byte order mark is dropped only at the start.
TEST(AutoCartLines, EncodingPerLine) {
    const QString cafe = QString::fromUtf8("/Caf\xC3\xA9.wav");
    const QString cafe1252 = QString::fromUtf8("/Caf\xC3\xA9 1252.wav");
    EXPECT_EQ(SplitAutoCartLines("/Caf\xC3\xA9.wav\r\n/Caf\xE9 1252.wav\r\n"),
              QStringList({cafe, cafe1252}));
    // The mark has to go before the encoding of the line is chosen. This line is not valid UTF-8
    // because of E9, and in Windows-1252 the three bytes of the mark would show up as characters
    // in front of the path.
    EXPECT_EQ(SplitAutoCartLines("\xEF\xBB\xBF/Caf\xE9 1252.wav\n/Caf\xC3\xA9.wav"),
              QStringList({cafe1252, cafe}));
    QString text;
    // The byte 80 tells Windows-1252 from Latin-1: it is the euro sign in the first and a control
    // character in the second. The text comes back whole, with its line ends kept.
    ASSERT_TRUE(ReadAutoCartText(writeAcr("[Group 1]\r\n/\x80\r\n/Caf\xC3\xA9.wav\r\n"), &text));
    EXPECT_EQ(text, QString::fromUtf8("[Group 1]\r\n/\xE2\x82\xAC\r\n/Caf\xC3\xA9.wav\r\n"));
}

// The number has three kinds of result. -1 means no group line at all, as with another case or a
// leading blank. 0 with bad set means a length that does not fit, as in "[Group5]" or "[Group
// 1000]". 0 without bad means a fitting length but no number, as in "[Group x]".
TEST(AutoCartLines, PlayerGroupLine) {
    struct Case {
        const char* line;
        int number;
        bool bad;
    } cases[] = {
        {"[Group 7]", 7, false},   {"[Group 42]", 42, false}, {"[Group 999]", 999, false},
        {"[Group 1000]", 0, true}, {"[Group5]", 0, true},     {"[Group 5] ", 5, false},
        {"[Group  5]", 5, false},  {"[Group x]", 0, false},   {"[GROUP 3]", -1, false},
        {" [Group 3]", -1, false}, {"[Group]", 0, true},      {"[Group 12345678]", 0, true},
    };
    for (const Case& c : cases) {
        // Set to the opposite of the expected value first, so a function that leaves the flag
        // untouched fails.
        bool bad = !c.bad;
        EXPECT_EQ(PlayerGroupLineNumber(c.line, &bad), c.number) << c.line;
        EXPECT_EQ(bad, c.bad) << c.line;
    }
}

// The editor's reading of whole files: every rule of its table.
TEST(AutoCartEditorReader, Rules) {
    struct Case {
        const char* name;
        QStringList body;   // lines after the header
        QStringList groups; // expected groups 1..H
        QList<int> selector;
    } cases[] = {
        {"no group lines", {"/a.wav"}, {""}, {1}},
        {"empty middle group",
         {"[Group 1]", "/a.wav", "", "[Group 2]", "", "[Group 3]", "/b.wav", "", "[End]"},
         {"/a.wav\r\n", "", "/b.wav\r\n"},
         {1, 2, 3}},
        {"four digits read as group 100",
         {"[Group 1000]", "/a.wav", "", "[End]"},
         QStringList(99) << "/a.wav\r\n",
         {100}},
        {"no blank", {"[Group5]", "/a.wav"}, {"", "", "", "", "/a.wav\r\n"}, {5}},
        {"upper-case group line is no group line", {"[GROUP 1]", "/a.wav", "", "[End]"}, {""}, {1}},
        {"file ends inside a group",
         {"[Group 1]", "/a.wav", "/b.wav"},
         {"/a.wav\r\n/b.wav\r\n"},
         {1}},
        {"group line without empty line before it is an entry",
         {"[Group 1]", "/a.wav", "[Group 2]", "/b.wav", "", "[End]"},
         {"/a.wav\r\n[Group 2]\r\n/b.wav\r\n"},
         {1}},
        {"[END] in any case ends the file, also inside a group",
         {"[Group 1]", "/a.wav", "[eNd]", "/b.wav", "", "[Group 2]", "/c.wav", ""},
         {"/a.wav\r\n"},
         {1}},
        {"blank lines are entries", {"[Group 1]", "   ", "a", "", "[End]"}, {"   \r\na\r\n"}, {1}},
        {"lines outside groups skipped",
         {"junk", "[Group 1]", "/a.wav", "", "junk", "[End]"},
         {"/a.wav\r\n"},
         {1}},
        {"the last group line sets the count; a lower one cuts the list",
         {"[Group 1]", "/a.wav", "", "[Group 3]", "/c.wav", "", "[Group 2]", "/b.wav", ""},
         {"/a.wav\r\n", "/b.wav\r\n"},
         {1, 3, 2}},
        {"a repeated group keeps what it had",
         {"[Group 1]", "/a.wav", "", "[Group 1]", "/b.wav", ""},
         {"/a.wav\r\n/b.wav\r\n"},
         {1, 1}},
        {"group 0 gives an empty group 1",
         {"[Group 2]", "/a.wav", "", "[Group 0]", "/b.wav", ""},
         {""},
         {2}},
    };
    // The whole table runs once for each line end, because the empty line that closes a group must
    // be recognized whichever of them is used.
    for (const QByteArray& end : kLineEnds)
        for (const Case& c : cases) {
            AutoCartDocument doc;
            const QString path =
                writeAcr(crlf(QStringList{"[Jinglox AutoCart File]"} + c.body, end));
            // Percent encoding makes the line end visible in a failure message: CR LF shows as
            // %0D%0A.
            const std::string name =
                (c.name + QString(" / ") + end.toPercentEncoding()).toStdString();
            ASSERT_EQ(ReadAutoCartForEditor(path, doc).Status, AutoCartReadStatus::Ok) << name;
            EXPECT_EQ(doc.HighestGroup, c.groups.size()) << name;
            // Index 0 is left out, so the expected list starts with group 1.
            EXPECT_EQ(doc.Groups.mid(1, doc.HighestGroup), c.groups) << name;
            EXPECT_EQ(doc.GroupLineNumbers, c.selector) << name;
        }
}

// A group above 999 cannot be held by the document: the file is refused, naming the line, so
// that no save can drop that group's entries.
TEST(AutoCartEditorReader, RefusesGroupAbove999) {
    AutoCartDocument doc;
    doc.Groups = {"", "/keep.wav\r\n"};
    // The missing blank matters. The editor reads "[Group 1000]" as group 100, as the table above
    // shows, while "[Group1500]" gives a number above 999 and is refused.
    const AutoCartReadResult r =
        ReadAutoCartForEditor(writeAcr(crlf({"[Jinglox AutoCart File]", "[Group 1]", "/a.wav", "",
                                             "[Group1500]", "/b.wav", "", "[End]"})),
                              doc);
    EXPECT_EQ(r.Status, AutoCartReadStatus::GroupTooHigh);
    // Lines are counted from 1 with the header included: header, group line, /a.wav, empty line,
    // and then the refused line as the fifth.
    EXPECT_EQ(r.LineNumber, 5);
    EXPECT_EQ(r.Line, "[Group1500]");
    EXPECT_EQ(doc.Groups[1], "/keep.wav\r\n");
    // The highest number allowed, in the same spelling without a blank, so the refusal above comes
    // from the number and not from the spelling.
    EXPECT_EQ(ReadAutoCartForEditor(
                  writeAcr(crlf({"[Jinglox AutoCart File]", "[Group999]", "/a.wav", ""})), doc)
                  .Status,
              AutoCartReadStatus::Ok);
    EXPECT_EQ(doc.HighestGroup, 999);
}

TEST(AutoCartEditorReader, RefusalsLeaveTheDocument) {
    AutoCartDocument doc;
    doc.Groups = {"", "/keep.wav\r\n"};
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("[Jinglox Break File]\r\n[Group 1]\r\n")})
        EXPECT_EQ(ReadAutoCartForEditor(writeAcr(bytes), doc).Status,
                  AutoCartReadStatus::NotAutoCart);
    // A file that cannot be opened is told apart from one with the wrong header, and brings the
    // error number and text for a message.
    const AutoCartReadResult r = ReadAutoCartForEditor(TempDir() + "/none.acr", doc);
    EXPECT_EQ(r.Status, AutoCartReadStatus::CannotOpen);
    EXPECT_NE(r.ErrorNumber, 0);
    EXPECT_FALSE(r.ErrorDescription.isEmpty());
    EXPECT_EQ(doc.Groups[1], "/keep.wav\r\n");
}

// The player's group loader, found by number.
TEST(AutoCartGroupLoader, Rules) {
    using S = GroupReadResult;
    struct Case {
        const char* name;
        QStringList body;
        int group;
        // The word enum is needed because GroupReadResult also has a member called Status, which
        // hides the type of the same name.
        enum S::Status status;
        // Unlike the texts of the editor, these are single entries without line ends.
        QStringList entries;
        // True when the search passed "[End]" without finding the group. Once the group is found
        // the loader stops, so a found group gives false even if "[End]" follows. The spelling
        // must match exactly: "[END]" does not end the search.
        bool sawEnd;
    } cases[] = {
        {"blank lines skipped without ending the group",
         {"[Group 1]", "/a.wav", "   ", "/b.wav", "", "[End]"},
         1,
         S::Found,
         {"/a.wav", "/b.wav"},
         false},
        {"entries not trimmed", {"[Group 1]", " /a.wav ", ""}, 1, S::Found, {" /a.wav "}, false},
        {"a bracket line ends the group",
         {"[Group 1]", "/a.wav", "[Group 2]", "/b.wav", ""},
         1,
         S::Found,
         {"/a.wav"},
         false},
        {"empty group",
         {"[Group 1]", "", "[Group 2]", "/b.wav", "", "[End]"},
         1,
         S::Found,
         {},
         false},
        {"later group",
         {"[Group 1]", "/a.wav", "", "[Group 2]", "/b.wav", "", "[End]"},
         2,
         S::Found,
         {"/b.wav"},
         false},
        {"file ends inside the group", {"[Group 1]", "/a.wav"}, 1, S::Found, {"/a.wav"}, false},
        {"[End] before the group",
         {"[Group 1]", "", "[End]", "[Group 2]", "/b.wav", ""},
         2,
         S::NotInFile,
         {},
         true},
        {"no [End] and no group", {"[Group 1]", "/a.wav", ""}, 2, S::NotInFile, {}, false},
        {"[END] is not the end line here",
         {"[END]", "[Group 2]", "/b.wav", ""},
         2,
         S::Found,
         {"/b.wav"},
         false},
        {"lower-case group line is no group line",
         {"[GROUP 1]", "/a.wav", "", "[End]"},
         1,
         S::NotInFile,
         {},
         true},
        {"bad length before the group",
         {"[Group 1000]", "/a.wav", "", "[Group 2]", "/b.wav", ""},
         2,
         S::InvalidHeader,
         {},
         false},
        {"bad length after the group is not reached",
         {"[Group 1]", "/a.wav", "", "[Group5]", ""},
         1,
         S::Found,
         {"/a.wav"},
         false},
    };
    for (const QByteArray& end : kLineEnds)
        for (const Case& c : cases) {
            const QByteArray bytes = crlf(QStringList{"[Jinglox AutoCart File]"} + c.body, end);
            const std::string name =
                (c.name + QString(" / ") + end.toPercentEncoding()).toStdString();
            const S r = ReadAutoCartGroup(writeAcr(bytes), c.group);
            EXPECT_EQ(r.Status, c.status) << name;
            EXPECT_EQ(r.Entries, c.entries) << name;
            EXPECT_EQ(r.SawEndLine, c.sawEnd) << name;
            // Reading every group in one pass gives each group as the loader reads it alone.
            const QList<S> all = FindAutoCartGroups(SplitAutoCartLines(bytes), 5);
            // Number 0 and numbers that are in no file of the table are compared too, so both ways
            // must agree on groups that are missing.
            for (int g = 0; g <= 5; ++g) {
                const S one = ReadAutoCartGroup(writeAcr(bytes), g);
                EXPECT_EQ(all[g].Status, one.Status) << name << " group " << g;
                EXPECT_EQ(all[g].Entries, one.Entries) << name << " group " << g;
                EXPECT_EQ(all[g].SawEndLine, one.SawEndLine) << name << " group " << g;
            }
        }
    EXPECT_EQ(ReadAutoCartGroup(TempDir() + "/none.acr", 1).Status, S::CannotOpen);
}

// The loader closes the file: it can be replaced right after a read, and the next read sees
// the new content.
TEST(AutoCartGroupLoader, ReopensEveryTime) {
    const QString path = writeAcr(AutoCartBytes({"", "/a.wav\r\n"}, 1));
    EXPECT_EQ(ReadAutoCartGroup(path, 1).Entries, QStringList{"/a.wav"});
    ASSERT_TRUE(WriteAutoCartFile(path, {"", "/b.wav\r\n"}, 1));
    // The path is the same as before, so a result remembered by path would still give /a.wav.
    EXPECT_EQ(ReadAutoCartGroup(path, 1).Entries, QStringList{"/b.wav"});
}

// The search goes through the text, not through lines: "[GROUP 12]" counts in the middle of a path
// and in any case, where the player's rule for a group line would refuse it. More than three
// digits or a missing closing bracket give 0 with the invalid flag.
TEST(AutoCartHighestGroup, Rules) {
    struct Case {
        const char* text;
        int number;
        bool invalid;
    } cases[] = {
        {"[Jinglox AutoCart File]\r\n[Group 1]\r\n\r\n[Group 2]\r\n\r\n[Group 5]\r\n\r\n[End]\r\n",
         5, false},
        {"[Jinglox AutoCart File]\r\n[Group 1]\r\n\r\n[group 3]\r\n\r\n[End]\r\n", 3, false},
        {"[Jinglox AutoCart File]\r\n[Group 1]\r\n/x/[GROUP 12]\r\n", 12, false},
        {"[Jinglox AutoCart File]\r\n[Group 1000]\r\n\r\n[End]\r\n", 0, true},
        {"[Jinglox AutoCart File]\r\n[Group 999]\r\n\r\n[End]\r\n", 999, false},
        // No group line: the first bracketed text is taken, and is no group line.
        {"[Jinglox AutoCart File]\r\n/a.wav\r\n[End]\r\n", 0, true},
        {"", 0, true},
        {"[Group 2", 0, true},
        // An occurrence at the very start does not count, but the first bracketed text is the
        // same text.
        {"[Group 4]", 4, false},
    };
    for (const Case& c : cases) {
        bool invalid = !c.invalid;
        EXPECT_EQ(HighestGroupInText(c.text, &invalid), c.number) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
        // The first call has already written the flag, so it is set wrong again before the file is
        // read.
        invalid = !c.invalid;
        EXPECT_EQ(ReadHighestGroupNum(writeAcr(c.text), &invalid), c.number) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
    }
    bool invalid = true;
    // A missing file gives 0 but is not invalid, while an empty text gives 0 and is. The flag
    // starts as true here to show that it is cleared.
    EXPECT_EQ(ReadHighestGroupNum(TempDir() + "/none.acr", &invalid), 0);
    EXPECT_FALSE(invalid);
}

TEST(AutoCartTotalReader, Rules) {
    for (const QByteArray& end : kLineEnds) {
        // Entries count whether or not they stand in a group, so /before.wav is taken, and a line
        // of blanks is an entry while an empty line is not. Reading stops at the first line that
        // contains "[end]" anywhere and in any case: "x[end]y" is enough, and /after.wav is left
        // out.
        const QString path =
            writeAcr(crlf({"[Jinglox AutoCart File]", "/before.wav", "[Group 1]", "/a.wav", "",
                           "   ", "[Group 2]", "/b.mp3", "", "x[end]y", "/after.wav"},
                          end));
        EXPECT_EQ(ReadAutoCartLengthEntries(path),
                  QStringList({"/before.wav", "/a.wav", "   ", "/b.mp3"}))
            << end.toPercentEncoding().constData();
    }
    EXPECT_TRUE(ReadAutoCartLengthEntries(TempDir() + "/none.acr").isEmpty());
}

// Files beyond any play list are refused by every reader with the reason, instead of being
// read into memory; a pipe is refused at once instead of waiting for a writer.
TEST(AutoCartReaders, RefuseHugeFilesAndPipes) {
    const QString dir = TempDir();
    const QString huge = dir + "/huge.acr";
    {
        // The inner block closes the file before the readers open it, so nothing is left in the
        // write buffer.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The start is a valid header with a group and an entry, so the size alone can be the
        // reason for the refusal.
        f.write(crlf({"[Jinglox AutoCart File]", "[Group 1]", "/a.wav", ""}));
        ASSERT_TRUE(f.resize(MaxAutoCartBytes + 1)); // sparse: costs no disk space
    }
    QString text;
    FileOpenError error;
    EXPECT_FALSE(ReadAutoCartText(huge, &text, &error));
    EXPECT_TRUE(error.Description.contains("larger than 64 MB")) << qPrintable(error.Description);
    AutoCartDocument doc;
    EXPECT_EQ(ReadAutoCartForEditor(huge, doc).Status, AutoCartReadStatus::CannotOpen);
    // Too large a file is reported like one that cannot be opened; the reason is in the error text
    // checked above.
    EXPECT_EQ(ReadAutoCartGroup(huge, 1).Status, GroupReadResult::CannotOpen);
    EXPECT_TRUE(ReadAutoCartLengthEntries(huge).isEmpty());

    const QString pipe = dir + "/pipe.acr";
    // Nothing opens the pipe for writing. A plain blocking open for reading would wait for a
    // writer, so a reader without the check would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(ReadAutoCartText(pipe, &text, &error));
    EXPECT_EQ(ReadAutoCartGroup(pipe, 1).Status, GroupReadResult::CannotOpen);
    // The header check looks at the first line alone but opens the file as well, so it needs the
    // same refusal.
    EXPECT_FALSE(FileHasPlayerHeader(pipe));
}
