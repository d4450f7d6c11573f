#pragma once
// The AutoCart file format: the writer and the readers, each with its own rules for which lines
// it recognises. Lines end at CR LF, at a lone CR or at a lone LF (files written on Linux); the
// writer ends them with CR LF.
#include "filebytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// "AutoCart Files (*.acr)|*.acr|All Files (*.*)|*.*"
extern const QString AutoCartFilter;

// No play list comes near this size; a larger file is refused by every reader rather than
// read into memory.
constexpr qint64 MaxAutoCartBytes = 64 * 1024 * 1024;

// The decoded text of an AutoCart file (DecodeTextByLine). False with the reason when it cannot be
// read, is no regular file or is larger than MaxAutoCartBytes.
bool ReadAutoCartText(const QString& path, QString* text, FileOpenError* error = nullptr);

// Splits text, or file bytes (decoded as DecodeTextByLine does), into lines by the rule above; a
// last line without terminator is a line, an empty file has no lines.
QStringList SplitAutoCartText(const QString& text);
QStringList SplitAutoCartLines(const QByteArray& bytes);

// Removes from dir the temporary files that saves of AutoCart files left behind when the program
// was killed in the middle of one ("NAME.acr." and six letters or digits), also those of a new
// file that never got its name.
void RemoveAutoCartSaveLeftovers(const QString& dir);

// False for a name that an AutoCart file cannot hold: one with a CR or LF, which would end its
// line early.
bool AutoCartCanHold(const QString& entry);

// Header checks: the editor's prefix rule and the player's whole-line rule.
bool EditorAcceptsHeader(const QString& firstLine);
bool PlayerAcceptsHeader(const QString& firstLine);

// The player's reading of a group line: -1 when the line does not start with "[Group" (case
// respected); 0 with *badLength set when its length is not 9, 10 or 11; else the number read from
// the 1 to 3 characters from the eighth on.
int PlayerGroupLineNumber(const QString& line, bool* badLength);

// --- Editor ---------------------------------------------------------------------------------

// The editor's document: Groups[g] is group g's entries, each followed by CR LF ("" for an empty
// group); element 0 is unused; elements above HighestGroup are not part of the document.
struct AutoCartDocument {
    QStringList Groups{QString(), QString()};
    int HighestGroup = 1;
    QList<int> GroupLineNumbers; // numbers of the group lines in file order (the selector items)
};

// GroupTooHigh: a group line names a group above 999, which the document cannot hold; the file
// is refused so that a save cannot drop that group's entries.
enum class AutoCartReadStatus { Ok, CannotOpen, NotAutoCart, GroupTooHigh };
struct AutoCartReadResult {
    AutoCartReadStatus Status = AutoCartReadStatus::Ok;
    int ErrorNumber = 0;      // when CannotOpen
    QString ErrorDescription; // when CannotOpen
    int LineNumber = 0;       // when GroupTooHigh: the line (1 for the first) and its text
    QString Line;
};

constexpr int MaxAutoCartGroup = 999;

// Reads every group by the editor's rules. doc is changed only when Status is Ok.
AutoCartReadResult ReadAutoCartForEditor(const QString& path, AutoCartDocument& doc);

// The bytes the editor writes for groups 1..highestGroup.
QByteArray AutoCartBytes(const QStringList& groups, int highestGroup);

// Writes AutoCartBytes atomically (temporary file, then rename). False with number and
// description when the file cannot be written; the old file is then untouched.
bool WriteAutoCartFile(const QString& path, const QStringList& groups, int highestGroup,
                       int* errorNumber = nullptr, QString* errorDescription = nullptr);

// --- Player ---------------------------------------------------------------------------------

// The player's header check of a file: reads only its first line.
bool FileHasPlayerHeader(const QString& path);

// One group, found by number, by the group loader's rules. The file is opened, read and closed
// within the call; reading ends at the file's end in every case.
struct GroupReadResult {
    enum Status {
        Found,         // Entries holds the group (possibly empty, possibly cut by the file's end)
        NotInFile,     // "[End]" or the end of the file came before the group's line
        InvalidHeader, // a group line of a bad length came first ("Invalid ACR File!!!")
        CannotOpen,
    } Status = NotInFile;
    QStringList Entries;
    bool SawEndLine = false; // NotInFile: an exact "[End]" line was met (not just the file's end)
};
GroupReadResult ReadAutoCartGroup(const QString& path, int group);
// Groups 0..highest of the lines of a whole file, each as ReadAutoCartGroup reads it, in one
// pass; element g is group g.
QList<GroupReadResult> FindAutoCartGroups(const QStringList& lines, int highest);

// GetHighestGroupNum's reading of a whole file's text: the number of the last "[GROUP" (case
// ignored, at the second character or later) up to the next "]". *invalid is set (and 0
// returned) when that piece is not 9 to 11 characters long.
int HighestGroupInText(const QString& text, bool* invalid);
// The same on a file; an unreadable file gives 0 without *invalid.
int ReadHighestGroupNum(const QString& path, bool* invalid);

// GetAutoCartLength's reading: every non-empty line not beginning with "[", inside or outside
// groups, up to the first line that contains "[END]" (case ignored) or the file's end. An
// unreadable file gives no entries.
QStringList ReadAutoCartLengthEntries(const QString& path);
QStringList AutoCartLengthEntries(const QStringList& lines);
