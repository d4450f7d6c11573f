/*
 * Carries out acrtool's subcommands: each Cmd function checks its arguments, reads its file,
 * prints results to stdout and returns the exit status. The helpers that check or read return
 * false after reporting the reason and setting *status, so commands chain them with || and return
 * status at the first failure. AutoCart text is read once, split into lines, and handed to the
 * group and length functions. Messages go to stderr through Fail or MsgBox, so stdout holds only
 * results.
 */
#include "commands.h"

#include "appdir.h"
#include "asrun.h"
#include "autocart.h"
#include "clock.h"
#include "decodedlength.h"
#include "filebytes.h"
#include "global.h"
#include "lengths.h"
#include "msgbox.h"
#include "settings.h"
#include "wavinfo.h"
#include "textcodec.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>

// A const object at namespace scope is private to its source file by default; the extern
// declaration in commands.h, included above, is what lets main link to this one.
const char* const UsageText =
    R"(Usage: acrtool COMMAND ARGUMENTS

  length AUDIO...        length of each WAV, MP3, FLAC, Ogg Vorbis or Opus file in seconds, a
                         TAB, the path; exit status 1 when a file is not playable audio
  groups ACR             number of groups of an AutoCart file, as the player counts them
  list ACR N             the entries of group N, one a line, as the player reads them
  total ACR              playing time of every file the AutoCart file names: seconds, a TAB,
                         h:mm:ss
  normalize IN OUT       read IN as the editor does and write it to OUT as the editor saves it
  check ACR              per group its entries, its time and every file that is missing,
                         measures 0 or is cut short (a WAV header claiming more audio than the
                         file holds), each file whose name a line break split over several
                         lines, then a summary; exit status 0 when every file is present and
                         measurable, 1 otherwise
  asrun DATE [LOGDIR]    a day's totals from its as-run log (DATE as YYYY-MM-DD, or today):
                         per list its files and their planned and played time, the files
                         by how they ended, the day's total; LOGDIR defaults to the player's
                         log directory; exit status 1 when a record could not be read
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
that cannot be used (groups, list and total refuse a file that is not an AutoCart file).
)";

namespace {
void printLine(const QString& text) {
    const QByteArray line = (text + '\n').toUtf8();
    // Written by byte count, not as a C string, so a NUL inside the text does not cut the line
    // short.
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

// Only exactly 1 takes the singular: plural(1, "entry", "entries") gives "1 entry", and 0 gives "0
// entries".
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

// FileExists is stricter than mere presence on disk, so a path can fail it and still exist. The
// checks below only pick the message; the status is 2 in all four cases.
bool requireFile(const QString& path, int* status) {
    if (FileExists(path))
        return true;
    // Something of that name that the programs would not read is named for what it is.
    const QFileInfo info(path);
    // Must come before the regular-file test, which a directory would fail too and so get the
    // vaguer message.
    if (info.isDir())
        *status = Fail("is a directory: " + path);
    else if (info.exists() && !info.isFile())
        *status = Fail("not a regular file: " + path);
    else if (info.exists())
        *status = Fail("hidden file, which the programs do not read: " + path);
    else
        *status = Fail("file not found: " + path);
    return false;
}

// Shared wording for a damaged group line. It sets no status: groups and list return 2 after it,
// while check counts it as a problem and ends with 1.
void reportInvalidAcr() {
    MsgBox("Invalid ACR File!!!", vbCritical, "File Error");
}

// The existing file's bytes can be read; otherwise the reason is reported (exit status 2).
bool requireReadable(const QString& path, int* status) {
    QByteArray head;
    FileOpenError error;
    // Asking for a single byte proves that the file opens and reads without loading a long
    // recording.
    if (ReadFileHead(ResolveFileCase(path), 1, &head, &error))
        return true;
    *status = Fail("cannot read " + path + ": " + error.Description);
    return false;
}

// The text of an AutoCart file, read once for the whole command.
bool readAcr(const QString& path, QString* text, int* status) {
    // Tested first so that a missing file, a directory or a hidden file gets its own message
    // instead of a general read error.
    if (!requireFile(path, status))
        return false;
    FileOpenError error;
    if (ReadAutoCartText(ResolveFileCase(path), text, &error))
        return true;
    *status = Fail("cannot read " + path + ": " + error.Description);
    return false;
}

// The text of an AutoCart file whose first line the player accepts; anything else is refused
// before a figure is printed that would read as a count or a time.
bool readPlayerAcr(const QString& path, QString* text, int* status) {
    if (!readAcr(path, text, status))
        return false;
    const QStringList lines = SplitAutoCartText(*text);
    // The empty check guards first(), which needs at least one line.
    if (!lines.isEmpty() && PlayerAcceptsHeader(lines.first()))
        return true;
    *status = Fail("not a Jinglox AutoCart file: " + path);
    return false;
}

// What a WAV file's header claims beyond the bytes present, as a note for check; "" when nothing.
QString cutShortNote(const QString& path) {
    // The extent is worked out for WAV files only; other kinds never get a note.
    if (AudioKind(path) != u"WAV")
        return {};
    const WavDataBytes extent = WavDataExtent(ResolveFileCase(path));
    // Only a claim larger than the file counts. A header stating 1000 bytes where 600 are present
    // gives a note; one stating 600 where 1000 are present gives none.
    if (extent.stated <= extent.present)
        return {};
    return QString("  cut short: %1: the header claims %2 bytes of audio, the file holds %3")
        .arg(path)
        .arg(extent.stated)
        .arg(extent.present);
}
} // namespace

// Returning 2 lets a command report and leave in one statement, return Fail(...), or store the
// result in its status and carry on.
int Fail(const QString& message) {
    std::fputs(("acrtool: " + message + '\n').toUtf8().constData(), stderr);
    return 2;
}

int CmdLength(const QStringList& args) {
    if (args.isEmpty())
        return Fail("wrong arguments; usage: acrtool length AUDIO...");
    int status = 0;
    for (const QString& path : args) {
        // A bad path sets status to 2 and the loop goes on, so the remaining files are still
        // measured. The readability test runs only for a path that passed the first one.
        if (!requireFile(path, &status) || !requireReadable(path, &status))
            continue;
        // A file no list would take is refused rather than measured as 0.
        if (!IsPlayableAudio(path)) {
            std::fputs(("acrtool: " + NotPlayableText + ": " + path + '\n').toUtf8().constData(),
                       stderr);
            // The worst result wins: a file that is not playable gives 1 but must not lower a 2
            // left by an earlier path.
            status = std::max(status, 1);
            continue;
        }
        printLine(seconds3(GetFileLength(path)) + '\t' + path);
    }
    return status;
}

int CmdGroups(const QStringList& args) {
    int status = 0;
    QString text;
    // The text is read only if the argument count is right, since || stops at the first failure;
    // args[0] would not exist otherwise.
    if (!argsOk(args, 1, "groups ACR", &status) || !readPlayerAcr(args[0], &text, &status))
        return status;
    bool invalid = false;
    const int n = HighestGroupInText(text, &invalid);
    // With a damaged group line n is not printed, so a script cannot take it for a real count.
    if (invalid) {
        reportInvalidAcr();
        return 2;
    }
    printLine(QString::number(n));
    return 0;
}

int CmdList(const QStringList& args) {
    int status = 0;
    QString text;
    // The file is looked for before the group number is judged, so a missing file is what gets
    // reported when both are wrong.
    if (!argsOk(args, 2, "list ACR N", &status) || !requireFile(args[0], &status))
        return status;
    bool ok = false;
    const int group = args[1].toInt(&ok);
    // toInt gives 0 for text that is no number, and ok tells that apart from a typed 0; both are
    // refused. The upper bound also limits the group number handed to FindAutoCartGroups.
    if (!ok || group < 1 || group > MaxAutoCartGroup)
        return Fail("group number must be 1 to 999: " + args[1]);
    if (!readPlayerAcr(args[0], &text, &status))
        return status;
    // The result list is indexed by group number itself, not from zero. The element is copied
    // because the list is a temporary that is gone after this statement.
    const GroupReadResult r = FindAutoCartGroups(SplitAutoCartText(text), group)[group];
    switch (r.Status) {
    case GroupReadResult::Found:
        // A group that is present but has no entries prints nothing and still succeeds; only an
        // absent group is an error.
        for (const QString& entry : r.Entries)
            printLine(shown(entry));
        return 0;
    case GroupReadResult::InvalidHeader:
        reportInvalidAcr();
        return 2;
    // Both statuses leave the switch for the common message below it.
    case GroupReadResult::NotInFile:
    case GroupReadResult::CannotOpen:
        break;
    }
    return Fail(QString("no group %1 in %2").arg(group).arg(args[0]));
}

int CmdTotal(const QStringList& args) {
    int status = 0;
    QString text;
    if (!argsOk(args, 1, "total ACR", &status) || !readPlayerAcr(args[0], &text, &status))
        return status;
    double total = 0;
    // Lengths are added as unrounded doubles and only the sum is formatted, so rounding errors of
    // single files do not pile up.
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
    // The editor's reader is used here, not the player's, so what is accepted follows the editor's
    // rules. OUT is not touched until IN has been read and accepted: a refused file leaves an
    // existing OUT as it was.
    const AutoCartReadResult r = ReadAutoCartForEditor(ResolveFileCase(args[0]), doc);
    if (r.Status == AutoCartReadStatus::CannotOpen)
        return Fail("cannot read " + args[0] + ": " + r.ErrorDescription);
    if (r.Status == AutoCartReadStatus::NotAutoCart) {
        MsgBox("This is not a valid Runplex AutoCart File!", vbOKOnly, "AutoCart Editor");
        return 2;
    }
    QString why;
    // The reason for a failed write comes back through why; the null argument before it passes
    // nothing.
    if (!WriteAutoCartFile(args[1], doc.Groups, doc.HighestGroup, nullptr, &why))
        return Fail("cannot write " + args[1] + ": " + why);
    return 0;
}

namespace {
// A file whose name holds a line break was written over several lines, and its pieces read as
// entries (or group lines) of their own. Found by joining a line that names no file with the
// lines after it; each such name is printed with its line breaks spelt out. Returns how many.
qsizetype reportSplitNames(const QStringList& lines) {
    // At most eight following lines are joined to the first. The limit keeps the number of file
    // lookups per line small: up to 8 for each of the three line breaks, 24 in all.
    constexpr int kMostPieces = 8;
    qsizetype found = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i].startsWith('[') || FileExists(lines[i]))
            continue;
        // Splitting removed the line breaks, so the one in the real name is unknown and each kind
        // is tried in turn. The joined name must match a file on disk exactly.
        for (const char* lineBreak : {"\n", "\r", "\r\n"}) {
            QString name = lines[i];
            qsizetype last = i + 1;
            for (; last < lines.size() && last <= i + kMostPieces; ++last) {
                // The name grows by one line per round and is tested each time, so the shortest
                // join that names a file wins.
                name += lineBreak + lines[last];
                if (FileExists(name))
                    break;
            }
            // Repeats the loop's own condition: last is still within bounds only if the break was
            // taken, which means a file was found.
            if (last < lines.size() && last <= i + kMostPieces) {
                printLine(QString("Line %1: the name of %2 holds a line break, which an AutoCart "
                                  "file cannot hold")
                              .arg(i + 1)
                              .arg(EscapeControls(name)));
                ++found;
                i = last;
                break;
            }
        }
    }
    return found;
}
} // namespace

int CmdCheck(const QStringList& args) {
    int status = 0;
    QString text;
    // Uses readAcr and not readPlayerAcr: for check a wrong header is a finding with exit status
    // 1, not a refusal with 2, so it is tested here.
    if (!argsOk(args, 1, "check ACR", &status) || !readAcr(args[0], &text, &status))
        return status;
    const QStringList lines = SplitAutoCartText(text);
    if (lines.isEmpty() || !PlayerAcceptsHeader(lines.first())) {
        MsgBox("Not a valid Jinglox AutoCart File!", vbExclamation, "Invalid File!");
        return 1;
    }
    bool invalid = false;
    const int groups = HighestGroupInText(text, &invalid);
    // Unlike groups and list, check does not stop here; it still reports the groups it can read
    // and counts the damage in the summary.
    if (invalid)
        reportInvalidAcr();
    bool damaged = invalid;
    qsizetype entries = 0, missing = 0, unreadable = 0, unmeasurable = 0, cutShort = 0,
              absentGroups = 0;
    double total = 0;
    // Indexed by group number like the loop below, which starts at 1 and does not run at all when
    // groups is less than 1.
    const QList<GroupReadResult> found = FindAutoCartGroups(lines, groups);
    for (int g = 1; g <= groups; ++g) {
        const GroupReadResult& r = found[g];
        if (r.Status == GroupReadResult::InvalidHeader) {
            reportInvalidAcr();
            damaged = true;
            // Reading ends at a damaged group line, so the totals cover only the groups before it.
            break;
        }
        // Group numbers may have gaps. With groups 1 and 3 in the file, groups is 3 and group 2 is
        // reported as absent.
        if (r.Status != GroupReadResult::Found) {
            printLine(QString("Group %1: not in the file").arg(g));
            ++absentGroups;
            continue;
        }
        double groupTotal = 0;
        // Notes are collected first because the group's heading line, which has to stand above
        // them, needs the total known only after all entries are measured.
        QStringList notes;
        for (const QString& entry : r.Entries) {
            // The tests run from missing to unreadable to measuring 0 to cut short, and each entry
            // lands in at most one of these counts. The order matters: a length of 0 is only
            // telling once the file is known to exist and to be readable.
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
            } else if (const QString note = cutShortNote(entry); !note.isEmpty()) {
                notes << note;
                ++cutShort;
            }
            // A file that is cut short still adds its measured length to the time; missing and
            // unreadable ones add nothing.
            groupTotal += length;
        }
        // Counts all entries of the group, including the missing ones, so it can exceed the number
        // of files that were measured.
        entries += r.Entries.size();
        total += groupTotal;
        printLine(QString("Group %1: %2,%3")
                      .arg(g)
                      .arg(plural(r.Entries.size(), "entry", "entries"), FormatTime(groupTotal)));
        for (const QString& note : notes)
            printLine(note);
    }
    // Works on all lines of the file, not group by group, because a piece of a broken name may
    // itself have been read as a group line. Its pieces can therefore also appear above as missing
    // entries.
    const qsizetype split = reportSplitNames(lines);
    // This list decides both the end of the summary and the exit status, so a new kind of problem
    // has to be added here to make the check fail.
    QStringList problems;
    if (split > 0)
        problems << plural(split, "name", "names") + " split by a line break";
    if (missing > 0)
        problems << QString("%1 missing").arg(missing);
    if (unreadable > 0)
        problems << QString("%1 unreadable").arg(unreadable);
    if (unmeasurable > 0)
        problems << QString("%1 measuring 0").arg(unmeasurable);
    if (cutShort > 0)
        problems << QString("%1 cut short").arg(cutShort);
    if (absentGroups > 0)
        problems << plural(absentGroups, "group", "groups") + " not in the file";
    if (damaged)
        problems << "a damaged group line";
    else if (groups < 1) // [Group 0] and [Group -1] lines count no group: nothing would play
        problems << "no group the player can play";
    // One missing file among two groups and five entries reads "2 groups, 5 entries,", then the
    // time and ": 1 missing".
    const QString summary =
        plural(groups, "group", "groups") + ", " + plural(entries, "entry", "entries") + "," +
        FormatTime(total) + ": " +
        (problems.isEmpty() ? QString("every file present and measurable") : problems.join(", "));
    printLine(summary);
    return problems.isEmpty() ? 0 : 1;
}

int CmdAsRun(const QStringList& args) {
    if (args.isEmpty() || args.size() > 2)
        return Fail("wrong arguments; usage: acrtool asrun DATE [LOGDIR]");
    // The format is strict: a date in another form, or one that does not exist such as 2023-02-30,
    // gives an invalid QDate and is refused below.
    const QDate day = args[0] == "today" ? Now().date() : QDate::fromString(args[0], "yyyy-MM-dd");
    if (!day.isValid())
        return Fail("not a date (YYYY-MM-DD or today): " + args[0]);
    // The player's log directory, as its settings name it, unless one is given.
    const QString dir = args.size() == 2 ? args[1]
                                         : ReadINI(JoinPath(SettingsDir(), "Jinglox.ini"), "Logs",
                                                   "Path", JoinPath(AppDir(), "Logs"));
    // The day is found through the file name alone, so a log that was renamed counts as absent.
    const QString path = JoinPath(dir, AsRunFileName(day));
    if (!QFileInfo::exists(path))
        return Fail("no as-run log of " + day.toString("yyyy-MM-dd") + ": " + path);
    const AsRunFile file = ReadAsRun(path);
    if (!file.ok)
        return Fail("cannot read " + path + ": " + file.error);

    const AsRunTotals t = TotalAsRun(file.entries);
    const auto times = [](qint64 planned, qint64 played) {
        return "planned " + AsRunLengthText(planned) + ", played " + AsRunLengthText(played);
    };
    printLine(path);
    // A file that was played outside a list has an empty list name and is shown as "(no list)".
    for (const AsRunTotals::List& l : t.lists)
        printLine(QString("%1: %2, %3")
                      .arg(l.list.isEmpty() ? QString("(no list)") : l.list,
                           plural(l.records, "file", "files"), times(l.plannedMs, l.playedMs)));
    QStringList ended;
    // The endings are listed by hand to fix their order in the output, and the enum value serves
    // as the index into t.ended. A new ending must be added here to be printed.
    for (AsRunEnd e : {AsRunEnd::Played, AsRunEnd::Skipped, AsRunEnd::Stopped, AsRunEnd::NotRead,
                       AsRunEnd::OutputSilent})
        ended << QString("%1 %2").arg(AsRunEndText(e)).arg(t.ended[int(e)]);
    printLine(ended.join(", "));
    printLine("day: " + plural(t.records, "file", "files") + ", " + times(t.plannedMs, t.playedMs));
    // Unreadable records do not hold back the totals, which are printed from the good ones first;
    // the status 1 and the line on stderr tell that they are incomplete.
    if (file.badRecords == 0)
        return 0;
    std::fputs(QString("acrtool: %1 in %2 could not be read\n")
                   .arg(plural(file.badRecords, "record", "records"), path)
                   .toUtf8()
                   .constData(),
               stderr);
    return 1;
}

int CmdIni(const QStringList& args) {
    // Five arguments in both forms: the verb, file, section, key, and then the default or the
    // value. The size is tested first, so args[0] exists when it is compared.
    if (args.size() != 5 || (args[0] != "get" && args[0] != "set"))
        return Fail("wrong arguments; usage: acrtool ini get FILE SECTION KEY DEFAULT | "
                    "acrtool ini set FILE SECTION KEY VALUE");
    // A missing file is an empty one; anything else that cannot be read is refused at once (a
    // pipe would otherwise wait for a writer forever).
    const QString& file = args[1];
    QByteArray content;
    FileOpenError error;
    // The read also runs for set, where content is not used further: it serves to refuse an
    // unreadable target before WriteINI is called.
    if (QFileInfo::exists(file) && !ReadFileBytes(file, &content, &error))
        return Fail("cannot read " + file + ": " + error.Description);
    if (args[0] == "get") {
        // Answers from the bytes read above, without opening the file again. For a missing file
        // content is empty, so the default is printed and the status is still 0.
        printLine(ProfileGetString(content, args[2], args[3], args[4]));
        return 0;
    }
    return WriteINI(file, args[2], args[3], args[4]) ? 0 : 2;
}
