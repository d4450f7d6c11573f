#include "commands.h"

#include "autocart.h"
#include "global.h"
#include "lengths.h"
#include "msgbox.h"
#include "settings.h"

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
  --help                 this text
  --version              the version

Messages about bad files go to stderr. Exit status 2: wrong arguments, a missing file, or a file
that cannot be used.
)";

namespace {
void printLine(const QString& text) {
    std::fputs((text + '\n').toUtf8().constData(), stdout);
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
        if (!FileExists(path)) {
            status = Fail("file not found: " + path);
            continue;
        }
        printLine(seconds3(GetFileLength(path)) + '\t' + path);
    }
    return status;
}

int CmdGroups(const QStringList& args) {
    int status = 0;
    if (!argsOk(args, 1, "groups ACR", &status) || !requireFile(args[0], &status))
        return status;
    bool invalid = false;
    const int n = ReadHighestGroupNum(ResolveFileCase(args[0]), &invalid);
    if (invalid)
        reportInvalidAcr();
    printLine(QString::number(n));
    return invalid ? 2 : 0;
}

int CmdList(const QStringList& args) {
    int status = 0;
    if (!argsOk(args, 2, "list ACR N", &status) || !requireFile(args[0], &status))
        return status;
    bool ok = false;
    const int group = args[1].toInt(&ok);
    if (!ok || group < 1 || group > 999)
        return Fail("group number must be 1 to 999: " + args[1]);
    const GroupReadResult r = ReadAutoCartGroup(ResolveFileCase(args[0]), group);
    switch (r.Status) {
    case GroupReadResult::Found:
        for (const QString& entry : r.Entries)
            printLine(entry);
        return 0;
    case GroupReadResult::InvalidHeader:
        reportInvalidAcr();
        return 2;
    case GroupReadResult::NotInFile:
        return Fail(QString("no group %1 in %2").arg(group).arg(args[0]));
    case GroupReadResult::CannotOpen:
        break;
    }
    return Fail("cannot read " + args[0]);
}

int CmdTotal(const QStringList& args) {
    int status = 0;
    if (!argsOk(args, 1, "total ACR", &status) || !requireFile(args[0], &status))
        return status;
    const double total = GetAutoCartLength(ResolveFileCase(args[0]));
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
    if (!argsOk(args, 1, "check ACR", &status) || !requireFile(args[0], &status))
        return status;
    const QString path = ResolveFileCase(args[0]);
    if (!FileHasPlayerHeader(path)) {
        MsgBox("Not a valid Jinglox AutoCart File!", vbExclamation, "Invalid File!");
        return 1;
    }
    bool invalid = false;
    const int groups = ReadHighestGroupNum(path, &invalid);
    if (invalid)
        reportInvalidAcr();
    bool problems = invalid;
    qsizetype entries = 0, missing = 0, unmeasurable = 0, absentGroups = 0;
    double total = 0;
    for (int g = 1; g <= groups; ++g) {
        const GroupReadResult r = ReadAutoCartGroup(path, g);
        if (r.Status == GroupReadResult::InvalidHeader) {
            reportInvalidAcr();
            problems = true;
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
                notes << "  missing: " + entry;
                ++missing;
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
    QStringList found;
    if (missing > 0)
        found << QString("%1 missing").arg(missing);
    if (unmeasurable > 0)
        found << QString("%1 measuring 0").arg(unmeasurable);
    if (absentGroups > 0)
        found << plural(absentGroups, "group", "groups") + " not in the file";
    if (problems)
        found << "a damaged group line";
    problems = !found.isEmpty();
    const QString summary = plural(groups, "group", "groups") + ", " +
                            plural(entries, "entry", "entries") + "," + FormatTime(total) + ": " +
                            (problems ? found.join(", ") : "every file present and measurable");
    printLine(summary);
    return problems ? 1 : 0;
}

int CmdIni(const QStringList& args) {
    if (args.size() == 5 && args[0] == "get") {
        printLine(ReadINI(args[1], args[2], args[3], args[4]));
        return 0;
    }
    if (args.size() == 5 && args[0] == "set")
        return WriteINI(args[1], args[2], args[3], args[4]) ? 0 : 2;
    return Fail("wrong arguments; usage: acrtool ini get FILE SECTION KEY DEFAULT | "
                "acrtool ini set FILE SECTION KEY VALUE");
}
