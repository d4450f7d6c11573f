#pragma once
// The settings store: private-profile (INI) files read and written one value at a time, with the
// semantics station staff know from hand-editing these files. Every write replaces the file
// atomically.
#include <QByteArray>
#include <QString>

// The longest value the store gives back; WriteINI refuses a longer one rather than have it
// read back cut (a path cut short names another place).
constexpr int MaxIniValueChars = 253;

// The value of key in section, at most 253 characters, blanks trimmed; the default (cut and
// trimmed the same way) when the file, the section or the key is missing. A key present with an
// empty value gives the empty text. Reading rules: lines end at CR LF, CR or LF; blanks around
// names, "=" and values are ignored; a line whose first non-blank character is ";" is a comment;
// a line without "=" is no key; names match without regard to case; the first section of a name
// and its first key of a name win; one pair of matching quotes (" or ') around the value is
// removed. Text that is not valid UTF-8 is read as Windows-1252.
QString ReadINI(const QString& file, const QString& section, const QString& key,
                const QString& defaultValue);

// Stores value under (section, key), creating file, section and key as needed: a new key follows
// the last key of its section, a new section goes at the end; an existing value is replaced in its
// own line and every other byte of the file stays as it was; new lines end with CR LF. The file is
// replaced atomically (WriteFileAtomic); a file that holds a password (a key whose name holds
// "password", given a value) is readable by its owner only. On failure shows
// "Error writing to INI file!", the file's path and the reason on three lines (vbOKOnly, no icon)
// and returns false; reasons include "A value or name holds a line break", "The value is longer
// than 253 characters" and "The directory does not exist".
bool WriteINI(const QString& file, const QString& section, const QString& key,
              const QString& value);

// The text of a failed write: "Error writing to INI file!", the file's path and the reason on
// three lines, so that the operator learns which file could not be written, and why.
QString IniWriteFailureText(const QString& file, const QString& reason);

// The same two operations on the bytes of a file, without touching the disk (used by the above,
// by tools and by the fuzzers). ProfileSetString returns false, leaving content as it was, when
// the value or a name holds CR or LF, a name is empty, the key holds "=" or starts with ";" or
// "[", or the section name holds "]".
QString ProfileGetString(const QByteArray& content, const QString& section, const QString& key,
                         const QString& defaultValue);
bool ProfileSetString(QByteArray& content, const QString& section, const QString& key,
                      const QString& value);

// How WriteFileAtomic treats path; flags are added together.
enum AtomicWriteFlag : int {
    // A symbolic link at path is followed, and its file replaced, only when the link and that
    // file belong to the user running the program (a settings file kept elsewhere through a
    // link of one's own); any other link is refused with the reason.
    AtomicFollowOwnLink = 0,
    // A symbolic link at path is itself replaced by the new file, never followed (files that
    // others read, in a directory others may write to).
    AtomicReplaceLink = 1,
    // The file is not synced before the rename: a file rewritten often whose loss in a power cut
    // costs nothing, which must not wait for a slow disk.
    AtomicNoSync = 2,
};

// Writes bytes to path through a temporary file beside it (path + "." + six letters or digits),
// flushed and synced to the disk, then renamed over path (the old file's permissions are kept).
// On failure the old file is left as it was, no temporary file remains, error receives the
// system's reason ("No space left on device") and errno its number, false is returned. A missing
// directory is a failure; nothing is created. Anything but a regular file (or a link, as flags
// say) is never replaced.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                     int flags = AtomicFollowOwnLink);

// Removes the temporary files that saves of path left behind when the program was killed in
// the middle of one. Called at start-up, before anything is saved.
void RemoveSaveLeftovers(const QString& path);
