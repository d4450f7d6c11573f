/*
 * Converts AutoCart files between bytes, lines and groups of entries. Readers of whole files go
 * through ReadAutoCartText, which limits the size and decodes; most then work on the lines from
 * SplitAutoCartText, while HighestGroupInText searches the undivided text. The editor, the player
 * and the length reader apply different rules to the same lines, so one file can give each of them
 * different entries, and a change to one reader does not carry over to the others. AutoCartBytes
 * builds the output that WriteAutoCartFile saves.
 */
#include "autocart.h"

#include "filebytes.h"
#include "settings.h"
#include "textcodec.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

const QString AutoCartFilter = QStringLiteral("AutoCart Files (*.acr)|*.acr|All Files (*.*)|*.*");

namespace {
const QString kHeaderLine = QStringLiteral("[Jinglox AutoCart File]");
const QString kEndLine = QStringLiteral("[End]");
const QString kGroupPrefix = QStringLiteral("[Group");
const QString kCrLf = QStringLiteral("\r\n");

// Digits after optional leading blanks; anything else ends the number. At most four characters
// are ever looked at, so this cannot overflow.
int leadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    // Text without a digit at this point gives 0, so a missing number and a written 0 look the
    // same to callers; "12]" gives 12.
    int n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = n * 10 + (text[i].unicode() - u'0');
    return n;
}

// The player's reading of a group line or of GetHighestGroupNum's piece: 9 to 11 characters,
// the number in the characters from the eighth up to the closing bracket.
int playerGroupNumber(QStringView piece, bool* badLength) {
    // "[Group 7]" has 9 characters and leaves one for the number, "[Group 999]" has 11 and leaves
    // three. The last character is dropped without checking that it is a bracket.
    const qsizetype len = piece.size();
    if (len < 9 || len > 11) {
        if (badLength)
            *badLength = true;
        return 0;
    }
    if (badLength)
        *badLength = false;
    return leadingNumber(piece.mid(7, len - 8));
}

// True for an empty string too; a tab counts as content.
bool onlyBlanks(const QString& line) {
    for (QChar c : line)
        if (c != u' ')
            return false;
    return true;
}

bool readLines(const QString& path, QStringList* lines, FileOpenError* error = nullptr) {
    QString text;
    if (!ReadAutoCartText(path, &text, error))
        return false;
    *lines = SplitAutoCartText(text);
    return true;
}
} // namespace

bool ReadAutoCartText(const QString& path, QString* text, FileOpenError* error) {
    QByteArray bytes;
    FileOpenError why;
    if (!ReadFileBytes(path, &bytes, &why, MaxAutoCartBytes)) {
        // Only the description is replaced; the caller still gets EFBIG as the number.
        if (why.Number == EFBIG)
            why.Description = QString("The file is larger than %1 MB; no AutoCart file is that "
                                      "large")
                                  .arg(MaxAutoCartBytes / (1024 * 1024));
        if (error)
            *error = why;
        return false;
    }
    *text = DecodeTextByLine(bytes);
    return true;
}

// "a", CR LF, "b", LF, LF, "c" gives "a", "b", "" and "c". CR LF counts as one break, and a break
// at the very end adds no empty line.
QStringList SplitAutoCartText(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList SplitAutoCartLines(const QByteArray& bytes) {
    return SplitAutoCartText(DecodeTextByLine(bytes));
}

void RemoveAutoCartSaveLeftovers(const QString& dir) {
    if (dir.isEmpty())
        return;
    QDir d(dir);
    // The pattern only fixes the number of characters after ".acr.", so the check below narrows
    // it: "x.acr.aB3dE9" is removed, "x.acr.v1-old" stays.
    const QStringList names = d.entryList({"*.acr.??????"}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QStringView tail = QStringView(name).right(6);
        if (std::all_of(tail.begin(), tail.end(),
                        [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); }))
            d.remove(name);
    }
}

bool AutoCartCanHold(const QString& entry) {
    return !entry.contains(u'\r') && !entry.contains(u'\n');
}

// Whatever follows the prefix is not looked at, not even the closing bracket; PlayerAcceptsHeader
// refuses a line with as much as a trailing blank.
bool EditorAcceptsHeader(const QString& firstLine) {
    const QString upper = firstLine.toUpper();
    return upper.left(17) == u"[JINGLOX AUTOCART" || upper.left(17) == u"[RUNPLEX AUTOCART" ||
           upper.left(14) == u"[RUNPLEX BREAK";
}

bool PlayerAcceptsHeader(const QString& firstLine) {
    const QString upper = firstLine.toUpper();
    return upper == u"[JINGLOX AUTOCART FILE]" || upper == u"[RUNPLEX AUTOCART FILE]" ||
           upper == u"[JINGLOX BREAK FILE]" || upper == u"[RUNPLEX BREAK FILE]";
}

int PlayerGroupLineNumber(const QString& line, bool* badLength) {
    // Set before the prefix test, so that a line that is no group line never reports a bad length.
    if (badLength)
        *badLength = false;
    if (!line.startsWith(kGroupPrefix))
        return -1;
    return playerGroupNumber(line, badLength);
}

// --- Editor ---------------------------------------------------------------------------------

AutoCartReadResult ReadAutoCartForEditor(const QString& path, AutoCartDocument& doc) {
    AutoCartReadResult result;
    QStringList lines;
    FileOpenError error;
    if (!readLines(path, &lines, &error)) {
        result.Status = AutoCartReadStatus::CannotOpen;
        result.ErrorNumber = error.Number;
        result.ErrorDescription = error.Description;
        return result;
    }
    if (lines.isEmpty() || !EditorAcceptsHeader(lines.first())) {
        result.Status = AutoCartReadStatus::NotAutoCart;
        return result;
    }

    // Everything is collected here and copied to doc at the end, so that an early return leaves
    // the caller's document as it was.
    AutoCartDocument read;
    read.Groups = QStringList{QString()};
    int group = -1; // the group being read, -1 outside groups
    int last = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Tested before the group state, so the end line also closes a group that has no empty
        // line after it.
        if (line.compare(u"[END]", Qt::CaseInsensitive) == 0)
            break;
        // Inside a group only an empty line ends it. A line beginning with "[" is an entry here,
        // even a group line that follows without an empty line, whereas FindAutoCartGroups ends
        // the group there.
        if (group >= 0) {
            if (line.isEmpty())
                group = -1;
            else
                read.Groups[group] += line + kCrLf;
            continue;
        }
        if (!line.startsWith(kGroupPrefix))
            continue;
        // The number after "[Group": four characters, blanks first skipped.
        group = leadingNumber(QStringView(line).mid(6, 4));
        if (group > MaxAutoCartGroup) {
            result.Status = AutoCartReadStatus::GroupTooHigh;
            result.LineNumber = int(i + 1);
            result.Line = line;
            return result;
        }
        // The list reaches exactly this group: lower groups keep what they hold, higher ones go.
        while (read.Groups.size() > group + 1)
            read.Groups.removeLast();
        // With groups 1 to 5 read, a line for group 3 has just removed 4 and 5, and its entries
        // are added to those group 3 already holds. A line for group 8 instead adds empty groups
        // 6, 7 and 8.
        while (read.Groups.size() < group + 1)
            read.Groups.append(QString());
        // The last group line, not the largest number, decides HighestGroup; this matches the
        // list, which was just cut to that group.
        last = group;
        if (group >= 1)
            read.GroupLineNumbers.append(group);
    }

    // A document has at least group 1: a file without group lines (or whose last one reads as
    // group 0) gives an empty group 1.
    read.HighestGroup = qMax(last, 1);
    while (read.Groups.size() < read.HighestGroup + 1)
        read.Groups.append(QString());
    // The selector needs an item even when no line named a group from 1 up.
    if (read.GroupLineNumbers.isEmpty())
        read.GroupLineNumbers.append(1);
    doc = read;
    return result;
}

// Each group is its group line, its entries and an empty line, which is what ends the group for
// ReadAutoCartForEditor. Element 0 of groups is not written.
QByteArray AutoCartBytes(const QStringList& groups, int highestGroup) {
    QString text = kHeaderLine + kCrLf;
    for (int g = 1; g <= highestGroup; ++g) {
        text += kGroupPrefix + u' ' + QString::number(g) + u']' + kCrLf;
        // value gives an empty string beyond the list's end, so a highestGroup larger than the
        // list writes empty groups.
        QString entries = groups.value(g);
        // Every entry ends with CR LF; without it the closing empty line would be lost and the
        // next group line would read back as an entry.
        if (!entries.isEmpty() && !entries.endsWith(kCrLf))
            entries += kCrLf;
        text += entries + kCrLf;
    }
    text += kEndLine + kCrLf;
    return EncodeText(text);
}

bool WriteAutoCartFile(const QString& path, const QStringList& groups, int highestGroup,
                       int* errorNumber, QString* errorDescription) {
    QString reason;
    // Cleared so that a value found after a failed write does not stem from an earlier call.
    errno = 0;
    if (WriteFileAtomic(path, AutoCartBytes(groups, highestGroup), &reason))
        return true;
    if (errorNumber) {
        // Copied at once, because the folder check below makes system calls that can change errno.
        // With no number from the system, an existing folder gives EIO and a missing one ENOENT.
        const int saved = errno;
        *errorNumber = saved != 0 ? saved : (QFileInfo(path).absoluteDir().exists() ? EIO : ENOENT);
    }
    if (errorDescription)
        *errorDescription = reason;
    return false;
}

// --- Player ---------------------------------------------------------------------------------

bool FileHasPlayerHeader(const QString& path) {
    // The accepted headers are short; a first line longer than this is refused in any case.
    QByteArray head;
    if (!ReadFileHead(path, 4096, &head) || head.isEmpty())
        return false;
    const QStringList lines = SplitAutoCartLines(head);
    return !lines.isEmpty() && PlayerAcceptsHeader(lines.first());
}

GroupReadResult ReadAutoCartGroup(const QString& path, int group) {
    QStringList lines;
    if (!readLines(path, &lines)) {
        GroupReadResult result;
        result.Status = GroupReadResult::CannotOpen;
        return result;
    }
    // The list has group + 1 elements, so this index is its last one.
    if (group >= 0)
        return FindAutoCartGroups(lines, group)[group];
    // No group line has a negative number: only what ends the reading counts.
    GroupReadResult result;
    for (const QString& line : std::as_const(lines)) {
        bool bad = false;
        if (line == kEndLine) {
            result.SawEndLine = true;
            break;
        }
        if (PlayerGroupLineNumber(line, &bad) >= 0 && bad) {
            result.Status = GroupReadResult::InvalidHeader;
            break;
        }
    }
    return result;
}

QList<GroupReadResult> FindAutoCartGroups(const QStringList& lines, int highest) {
    // A highest below 0 gives an empty list, and the loop below then does not run.
    QList<GroupReadResult> results(qMax(highest + 1, 0));
    // Counts the groups still to be found, so that the scan stops as soon as the last one is read.
    qsizetype pending = results.size();
    // Reading a group stops at the first "[End]" or damaged group line before its own line;
    // every group not found by then gets that ending.
    auto endAll = [&](enum GroupReadResult::Status status, bool sawEnd) {
        // Groups already found keep their entries; what comes after them in the file cannot spoil
        // them.
        for (GroupReadResult& r : results)
            if (r.Status != GroupReadResult::Found) {
                r.Status = status;
                r.SawEndLine = sawEnd;
            }
    };
    for (qsizetype i = 0; i < lines.size() && pending > 0; ++i) {
        const QString& line = lines[i];
        if (line == kEndLine) {
            endAll(GroupReadResult::NotInFile, true);
            break;
        }
        bool bad = false;
        const int n = PlayerGroupLineNumber(line, &bad);
        if (bad) {
            endAll(GroupReadResult::InvalidHeader, false);
            break;
        }
        // The first line for a number wins and a later one with the same number is ignored, unlike
        // in the editor, which adds to the group.
        if (n < 0 || n > highest || results[n].Status == GroupReadResult::Found)
            continue;
        GroupReadResult& r = results[n];
        r.Status = GroupReadResult::Found;
        --pending;
        // Reads ahead with its own index; the outer loop then passes over the same lines again,
        // and so also finds a group line that ended this group without an empty line before it.
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const QString& entry = lines[j];
            if (entry.isEmpty() || entry.startsWith(u'['))
                break;
            // A line of blanks is skipped but does not end the group, as an empty line does.
            if (!onlyBlanks(entry))
                r.Entries.append(entry);
        }
    }
    return results;
}

int HighestGroupInText(const QString& text, bool* invalid) {
    if (invalid)
        *invalid = false;
    qsizetype from = text.lastIndexOf(u"[GROUP", -1, Qt::CaseInsensitive);
    // Without a usable match the piece starts at the beginning of the text. In a file with no
    // groups that is the header "[Jinglox AutoCart File]", 23 characters and thus too long, so the
    // result is invalid.
    if (from < 1) // only occurrences from the second character on count
        from = 0;
    const qsizetype close = text.indexOf(u']', from);
    // Starts as true, so that a missing closing bracket counts as invalid as well.
    bool bad = true;
    int n = 0;
    // For "[Group 12]" the piece is 10 characters long, both brackets included, and gives 12.
    if (close >= 0)
        n = playerGroupNumber(QStringView(text).mid(from, close - from + 1), &bad);
    if (bad) {
        if (invalid)
            *invalid = true;
        return 0;
    }
    return n;
}

int ReadHighestGroupNum(const QString& path, bool* invalid) {
    if (invalid)
        *invalid = false;
    QString text;
    if (!ReadAutoCartText(path, &text))
        return 0;
    return HighestGroupInText(text, invalid);
}

QStringList ReadAutoCartLengthEntries(const QString& path) {
    QStringList lines;
    if (!readLines(path, &lines))
        return {};
    return AutoCartLengthEntries(lines);
}

QStringList AutoCartLengthEntries(const QStringList& lines) {
    QStringList entries;
    for (const QString& line : std::as_const(lines)) {
        // The mark may stand anywhere in the line, so an entry such as "Jingle [end].mp3" ends the
        // reading too.
        if (line.contains(u"[END]", Qt::CaseInsensitive))
            break;
        // Group lines drop out by their bracket, so the entries of all groups form one list in
        // file order. A line of blanks is kept, which FindAutoCartGroups would skip.
        if (!line.isEmpty() && !line.startsWith(u'['))
            entries.append(line);
    }
    return entries;
}
