#include "commands.h"

#include "autocart.h"
#include "filebytes.h"
#include "global.h"
#include "lengths.h"
#include "msgbox.h"
#include "settings.h"

#include <QFileInfo>
#include <cstdio>

const char* const UsageText =
    R"(Usage: acrtool COMMAND ARGUMENTS

  length AUDIO...        length of each WAV or MP3 file in seconds, a TAB, the path
  groups ACR             number of groups of an AutoCart file, as the player counts them
  list ACR N             the entries of group N, one a line, as the player reads them
  total ACR              playing time of every file the AutoCart file names: seconds, a TAB,
                         h:mm:ss
  normalize IN OUT       read IN as the editor does and write it to OUT as the editor saves it
  check ACR              per group its entries, its time and every file that is missing or
                         measures 0, then a summary; exit status 0 when every file is present
                         and measurable, 1 otherwise
  ini get FILE SECTION KEY DEFAULT
                         print a setting (DEFAULT when the file, section or key is missing)
  ini set FILE SECTION KEY VALUE
                         store a setting; the file is replaced atomically
  analyse [--json] AUDIO...|ACR
                         loudness (LUFS), loudness range (LU), true peak (dBTP), cue in, cue
                         out, segue point and length (seconds) of each file, or of every file
                         an AutoCart file names; --json prints a JSON array instead of the
                         table ("-inf" and null: silence). Figures are kept in the analysis
                         cache of the program directory, which the player and the editor read
  --help                 this text
  --version              the version

Messages about bad files go to stderr. Exit status 2: wrong arguments, a missing file, or a file
that cannot be used.
)";

namespace {
void printLine(const QString& text) {
    const QByteArray line = (text + '\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

// An entry as printed: a NUL, which no path can hold, shows as the symbol for it, so that the
// entry stays on its own line and can be found in the file.
QString shown(QString entry) {
    return entry.replace(QChar(0), QChar(0x2400));
}

QString seconds3(double seconds) {
    return QString::number(seconds, 'f', 3);
}

QString plural(qsizetype n, const char* one, const char* many) {
    return QString::number(n) + ' ' + (n == 1 ? one : many);
}

// Argument count check: the command's own usage line on a mismatch.
bool argsOk(const QStringList& args, qsizetype count, const char* usage, int* status) {
    if (args.size() == count)
        return true;
    *status = Fail(QString("wrong arguments; usage: acrtool ") + usage);
    return false;
}

bool requireFile(const QString& path, int* status) {
    if (FileExists(path))
        return true;
    *status = Fail("file not found: " + path);
    return false;
}

void reportInvalidAcr() {
    MsgBox("Invalid ACR File!!!", vbCritical, "File Error");
}

// The existing file's bytes can be read; otherwise the reason is reported (exit status 2).
bool requireReadable(const QString& path, int* status) {
    QByteArray head;
    FileOpenError error;
    if (ReadFileHead(ResolveFileCase(path), 1, &head, &error))
        return true;
    *status = Fail("cannot read " + path + ": " + error.Description);
    return false;
}

// The text of an AutoCart file, read once for the whole command.
bool readAcr(const QString& path, QString* text, int* status) {
    if (!requireFile(path, status))
        return false;
    FileOpenError error;
    if (ReadAutoCartText(ResolveFileCase(path), text, &error))
        return true;
    *status = Fail("cannot read " + path + ": " + error.Description);
    return false;
}
} // namespace

int Fail(const QString& message) {
    std::fputs(("acrtool: " + message + '\n').toUtf8().constData(), stderr);
    return 2;
}

int CmdLength(const QStringList& args) {
    if (args.isEmpty())
        return Fail("wrong arguments; usage: acrtool length AUDIO...");
    int status = 0;
    for (const QString& path : args) {
        if (!requireFile(path, &status) || !requireReadable(path, &status))
            continue;
        printLine(seconds3(GetFileLength(path)) + '\t' + path);
    }
    return status;
}

int CmdGroups(const QStringList& args) {
    int status = 0;
    QString text;
    if (!argsOk(args, 1, "groups ACR", &status) || !readAcr(args[0], &text, &status))
        return status;
    bool invalid = false;
    const int n = HighestGroupInText(text, &invalid);
    if (invalid)
        reportInvalidAcr();
    printLine(QString::number(n));
    return invalid ? 2 : 0;
}

int CmdList(const QStringList& args) {
    int status = 0;
    QString text;
    if (!argsOk(args, 2, "list ACR N", &status) || !requireFile(args[0], &status))
        return status;
    bool ok = false;
    const int group = args[1].toInt(&ok);
    if (!ok || group < 1 || group > MaxAutoCartGroup)
        return Fail("group number must be 1 to 999: " + args[1]);
    if (!readAcr(args[0], &text, &status))
        return status;
    const GroupReadResult r = FindAutoCartGroups(SplitAutoCartText(text), group)[group];
    switch (r.Status) {
    case GroupReadResult::Found:
        for (const QString& entry : r.Entries)
            printLine(shown(entry));
        return 0;
    case GroupReadResult::InvalidHeader:
        reportInvalidAcr();
        return 2;
    case GroupReadResult::NotInFile:
    case GroupReadResult::CannotOpen:
        break;
    }
    return Fail(QString("no group %1 in %2").arg(group).arg(args[0]));
}

int CmdTotal(const QStringList& args) {
    int status = 0;
    QString text;
    if (!argsOk(args, 1, "total ACR", &status) || !readAcr(args[0], &text, &status))
        return status;
    double total = 0;
    for (const QString& entry : AutoCartLengthEntries(SplitAutoCartText(text)))
        total += GetFileLength(entry);
    printLine(seconds3(total) + '\t' + FormatTime(total));
    return 0;
}

int CmdNormalize(const QStringList& args) {
    int status = 0;
    if (!argsOk(args, 2, "normalize IN OUT", &status) || !requireFile(args[0], &status))
        return status;
    AutoCartDocument doc;
    const AutoCartReadResult r = ReadAutoCartForEditor(ResolveFileCase(args[0]), doc);
    if (r.Status == AutoCartReadStatus::CannotOpen)
        return Fail("cannot read " + args[0] + ": " + r.ErrorDescription);
    if (r.Status == AutoCartReadStatus::NotAutoCart) {
        MsgBox("This is not a valid Runplex AutoCart File!", vbOKOnly, "AutoCart Editor");
        return 2;
    }
    QString why;
    if (!WriteAutoCartFile(args[1], doc.Groups, doc.HighestGroup, nullptr, &why))
        return Fail("cannot write " + args[1] + ": " + why);
    return 0;
}

int CmdCheck(const QStringList& args) {
    int status = 0;
    QString text;
    if (!argsOk(args, 1, "check ACR", &status) || !readAcr(args[0], &text, &status))
        return status;
    const QStringList lines = SplitAutoCartText(text);
    if (lines.isEmpty() || !PlayerAcceptsHeader(lines.first())) {
        MsgBox("Not a valid Jinglox AutoCart File!", vbExclamation, "Invalid File!");
        return 1;
    }
    bool invalid = false;
    const int groups = HighestGroupInText(text, &invalid);
    if (invalid)
        reportInvalidAcr();
    bool damaged = invalid;
    qsizetype entries = 0, missing = 0, unreadable = 0, unmeasurable = 0, absentGroups = 0;
    double total = 0;
    const QList<GroupReadResult> found = FindAutoCartGroups(lines, groups);
    for (int g = 1; g <= groups; ++g) {
        const GroupReadResult& r = found[g];
        if (r.Status == GroupReadResult::InvalidHeader) {
            reportInvalidAcr();
            damaged = true;
            break;
        }
        if (r.Status != GroupReadResult::Found) {
            printLine(QString("Group %1: not in the file").arg(g));
            ++absentGroups;
            continue;
        }
        double groupTotal = 0;
        QStringList notes;
        for (const QString& entry : r.Entries) {
            if (!FileExists(entry)) {
                notes << "  missing: " + shown(entry);
                ++missing;
                continue;
            }
            QByteArray head;
            FileOpenError error;
            if (!ReadFileHead(ResolveFileCase(entry), 1, &head, &error)) {
                notes << "  cannot read: " + entry + ": " + error.Description;
                ++unreadable;
                continue;
            }
            const double length = GetFileLength(entry);
            if (length <= 0) {
                notes << "  measures 0: " + entry;
                ++unmeasurable;
            }
            groupTotal += length;
        }
        entries += r.Entries.size();
        total += groupTotal;
        printLine(QString("Group %1: %2,%3")
                      .arg(g)
                      .arg(plural(r.Entries.size(), "entry", "entries"), FormatTime(groupTotal)));
        for (const QString& note : notes)
            printLine(note);
    }
    QStringList problems;
    if (missing > 0)
        problems << QString("%1 missing").arg(missing);
    if (unreadable > 0)
        problems << QString("%1 unreadable").arg(unreadable);
    if (unmeasurable > 0)
        problems << QString("%1 measuring 0").arg(unmeasurable);
    if (absentGroups > 0)
        problems << plural(absentGroups, "group", "groups") + " not in the file";
    if (damaged)
        problems << "a damaged group line";
    else if (groups < 1) // [Group 0] and [Group -1] lines count no group: nothing would play
        problems << "no group the player can play";
    const QString summary =
        plural(groups, "group", "groups") + ", " + plural(entries, "entry", "entries") + "," +
        FormatTime(total) + ": " +
        (problems.isEmpty() ? QString("every file present and measurable") : problems.join(", "));
    printLine(summary);
    return problems.isEmpty() ? 0 : 1;
}

int CmdIni(const QStringList& args) {
    if (args.size() != 5 || (args[0] != "get" && args[0] != "set"))
        return Fail("wrong arguments; usage: acrtool ini get FILE SECTION KEY DEFAULT | "
                    "acrtool ini set FILE SECTION KEY VALUE");
    // A missing file is an empty one; anything else that cannot be read is refused at once (a
    // pipe would otherwise wait for a writer forever).
    const QString& file = args[1];
    QByteArray content;
    FileOpenError error;
    if (QFileInfo::exists(file) && !ReadFileBytes(file, &content, &error))
        return Fail("cannot read " + file + ": " + error.Description);
    if (args[0] == "get") {
        printLine(ProfileGetString(content, args[2], args[3], args[4]));
        return 0;
    }
    return WriteINI(file, args[2], args[3], args[4]) ? 0 : 2;
}
