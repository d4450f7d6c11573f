#include "settings.h"

#include "filebytes.h"
#include "msgbox.h"
#include "textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kMaxValueChars = MaxIniValueChars;
const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// One line of a profile file, as byte offsets into the content.
struct ProfileLine {
    enum Kind { Other, Section, Key } kind = Other;
    qsizetype start = 0, end = 0, next = 0; // end excludes the line end; next is the next line
    qsizetype nameStart = 0, nameEnd = 0;   // section or key name, blanks trimmed
    qsizetype valueStart = 0, valueEnd = 0; // key value, blanks trimmed
};

void TrimRange(const QByteArray& b, qsizetype& from, qsizetype& to) {
    while (from < to && IsBlank(b[from]))
        ++from;
    while (to > from && IsBlank(b[to - 1]))
        --to;
}

ProfileLine ClassifyLine(const QByteArray& b, qsizetype start, qsizetype end) {
    ProfileLine l;
    l.start = start;
    l.end = end;
    qsizetype first = start;
    while (first < end && IsBlank(b[first]))
        ++first;
    if (first == end || b[first] == ';')
        return l;
    if (b[first] == '[') {
        qsizetype close = end;
        while (close > first && b[close - 1] != ']')
            --close;
        if (close <= first + 1)
            return l; // no closing bracket: not a section line
        l.kind = ProfileLine::Section;
        l.nameStart = first + 1;
        l.nameEnd = close - 1;
        TrimRange(b, l.nameStart, l.nameEnd);
        return l;
    }
    const qsizetype eq = b.indexOf('=', first);
    if (eq < 0 || eq >= end)
        return l;
    l.kind = ProfileLine::Key;
    l.nameStart = first;
    l.nameEnd = eq;
    TrimRange(b, l.nameStart, l.nameEnd);
    l.valueStart = eq + 1;
    l.valueEnd = end;
    TrimRange(b, l.valueStart, l.valueEnd);
    return l;
}

// Lines end at CR LF, CR or LF; the last may lack its end. A leading byte order mark is skipped.
QList<ProfileLine> SplitProfile(const QByteArray& b) {
    QList<ProfileLine> lines;
    qsizetype pos = b.startsWith(kUtf8Bom) ? 3 : 0;
    while (pos < b.size()) {
        qsizetype end = pos;
        while (end < b.size() && b[end] != '\r' && b[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < b.size()) {
            if (b[next] == '\r' && next + 1 < b.size() && b[next + 1] == '\n')
                next += 2;
            else
                next += 1;
        }
        ProfileLine l = ClassifyLine(b, pos, end);
        l.next = next;
        lines.append(l);
        pos = next;
    }
    return lines;
}

struct ProfileView {
    const QByteArray& bytes;
    QList<ProfileLine> lines;
    bool utf8;

    explicit ProfileView(const QByteArray& b)
        : bytes(b), lines(SplitProfile(b)), utf8(IsValidUtf8(b)) {}

    QString Text(qsizetype from, qsizetype to) const {
        const QByteArray part = bytes.mid(from, to - from);
        return utf8 ? DecodeUtf8(part) : DecodeWindows1252(part);
    }
    bool NameIs(const ProfileLine& l, const QString& name) const {
        return Text(l.nameStart, l.nameEnd).compare(name, Qt::CaseInsensitive) == 0;
    }
    // Index of the first section line of that name, or -1.
    int FindSection(const QString& name) const {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].kind == ProfileLine::Section && NameIs(lines[i], name))
                return i;
        return -1;
    }
    // Index of the line after the section's last line.
    int SectionEnd(int section) const {
        int i = section + 1;
        while (i < lines.size() && lines[i].kind != ProfileLine::Section)
            ++i;
        return i;
    }
    // Index of the first key of that name in the section, or -1.
    int FindKey(int section, const QString& key) const {
        const int end = SectionEnd(section);
        for (int i = section + 1; i < end; ++i)
            if (lines[i].kind == ProfileLine::Key && NameIs(lines[i], key))
                return i;
        return -1;
    }
};

QString TrimBlanks(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && (s[from] == u' ' || s[from] == u'\t'))
        ++from;
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t'))
        --to;
    return s.mid(from, to - from);
}

QString CutToMax(const QString& s) {
    if (s.size() <= kMaxValueChars)
        return s;
    qsizetype n = kMaxValueChars;
    if (s[n - 1].isHighSurrogate())
        --n; // never leave half a character
    return s.left(n);
}

bool HoldsLineBreak(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

bool IsAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

void ReportWriteFailure(const QString& file, const QString& reason) {
    MsgBox(IniWriteFailureText(file, reason), vbOKOnly);
}

// A password is readable by its owner only. The file is made so before the value goes in, so that
// the write, which keeps the file's permissions, never leaves it readable to others.
bool HoldsSecret(const QString& key, const QString& value) {
    return !value.isEmpty() && key.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

void MakePrivate(const QString& file) {
    constexpr QFile::Permissions kOwnerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QFile f(file);
    if (f.exists()) {
        if (QFileInfo(file).isFile())
            f.setPermissions(kOwnerOnly);
    } else if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        f.close();
    }
}

} // namespace

QString IniWriteFailureText(const QString& file, const QString& reason) {
    return "Error writing to INI file!\r\n" + QDir::toNativeSeparators(file) + "\r\n" + reason;
}

QString ProfileGetString(const QByteArray& content, const QString& section, const QString& key,
                         const QString& defaultValue) {
    const ProfileView view(content);
    QString result = defaultValue;
    const QString sectionName = TrimBlanks(section), keyName = TrimBlanks(key);
    const int s = keyName.isEmpty() ? -1 : view.FindSection(sectionName);
    const int k = s < 0 ? -1 : view.FindKey(s, keyName);
    if (k >= 0) {
        const ProfileLine& l = view.lines[k];
        result = view.Text(l.valueStart, l.valueEnd);
        if (result.size() >= 2 && (result.front() == u'"' || result.front() == u'\'') &&
            result.back() == result.front())
            result = result.mid(1, result.size() - 2);
    }
    return TrimBlanks(CutToMax(result));
}

bool ProfileSetString(QByteArray& content, const QString& section, const QString& key,
                      const QString& value) {
    const QString sectionName = TrimBlanks(section), keyName = TrimBlanks(key);
    if (HoldsLineBreak(value) || HoldsLineBreak(sectionName) || HoldsLineBreak(keyName) ||
        sectionName.isEmpty() || keyName.isEmpty() || keyName.contains(u'=') ||
        keyName.startsWith(u';') || keyName.startsWith(u'[') || sectionName.contains(u']'))
        return false;
    // A file from an older system stays in its code page as long as only plain ASCII goes in;
    // anything else turns the whole file into UTF-8 so that it still reads as one encoding.
    if (!IsValidUtf8(content) && !(IsAscii(value) && IsAscii(sectionName) && IsAscii(keyName))) {
        const qsizetype bom = content.startsWith(kUtf8Bom) ? 3 : 0;
        content = content.left(bom) + DecodeWindows1252(content.mid(bom)).toUtf8();
    }

    const ProfileView view(content);
    const int s = view.FindSection(sectionName);
    if (s >= 0) {
        const int k = view.FindKey(s, keyName);
        if (k >= 0) {
            const ProfileLine& l = view.lines[k];
            // A value that brings its own leading blank (numbers are written with one in the
            // sign position) takes the place of the old spacing; keeping both would make the
            // line grow by a blank at every write.
            qsizetype from = l.valueStart;
            if (!value.isEmpty() && IsBlank(value.at(0).toLatin1()))
                while (from > l.nameEnd && IsBlank(content[from - 1]))
                    --from;
            // The file's last line, written without a line end, gets one as every line this
            // store writes (inserted first: it lies after the value).
            if (l.next == l.end)
                content.insert(l.end, "\r\n");
            content.replace(from, l.valueEnd - from, value.toUtf8());
            return true;
        }
        int after = s; // the new key follows the last key of the section
        for (int i = s + 1; i < view.SectionEnd(s); ++i)
            if (view.lines[i].kind == ProfileLine::Key)
                after = i;
        const ProfileLine& l = view.lines[after];
        QByteArray insert = (keyName + "=" + value).toUtf8() + "\r\n";
        if (l.next == l.end)
            insert.prepend("\r\n"); // the last line of the file had no line end
        content.insert(l.next, insert);
        return true;
    }
    const qsizetype bodyStart = content.startsWith(kUtf8Bom) ? 3 : 0;
    if (content.size() > bodyStart && !content.endsWith('\r') && !content.endsWith('\n'))
        content.append("\r\n");
    content.append(("[" + sectionName + "]").toUtf8() + "\r\n");
    content.append((keyName + "=" + value).toUtf8() + "\r\n");
    return true;
}

QString ReadINI(const QString& file, const QString& section, const QString& key,
                const QString& defaultValue) {
    // A missing file, a directory or a pipe reads as an empty file, at once.
    QByteArray content;
    if (!ReadFileBytes(file, &content))
        content.clear();
    return ProfileGetString(content, section, key, defaultValue);
}

bool WriteINI(const QString& file, const QString& section, const QString& key,
              const QString& value) {
    if (HoldsLineBreak(value) || HoldsLineBreak(section) || HoldsLineBreak(key)) {
        ReportWriteFailure(file, "A value or name holds a line break");
        return false;
    }
    if (value.size() > kMaxValueChars) {
        ReportWriteFailure(file, "The value is longer than " + QString::number(kMaxValueChars) +
                                     " characters");
        return false;
    }
    QByteArray content;
    const QFileInfo info(file);
    if (info.exists()) {
        FileOpenError error;
        if (info.isDir() || !ReadFileBytes(file, &content, &error)) {
            ReportWriteFailure(file, info.isDir() ? QString("The path is a directory")
                                                  : error.Description);
            return false;
        }
    }
    const QByteArray before = content;
    if (!ProfileSetString(content, section, key, value)) {
        ReportWriteFailure(file, "The section or key name is not valid");
        return false;
    }
    if (info.exists() && content == before)
        return true; // the file already holds exactly this
    if (HoldsSecret(key, value))
        MakePrivate(file);
    QString error;
    if (!WriteFileAtomic(file, content, &error)) {
        ReportWriteFailure(file, error);
        return false;
    }
    return true;
}

namespace {
// The temporary file of a save: the target's name and six letters or digits after a dot.
bool IsSaveTemporary(const QString& name, const QString& target) {
    if (name.size() != target.size() + 7 || !name.startsWith(target + u'.'))
        return false;
    for (qsizetype i = target.size() + 1; i < name.size(); ++i)
        if (name[i].unicode() >= 0x80 || !name[i].isLetterOrNumber())
            return false;
    return true;
}

// Why path cannot be written at all; empty when it may be.
QString PathRefusal(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty())
        return "No file name";
    if (!QFileInfo(info.absolutePath()).isDir())
        return "The directory does not exist";
    if (info.isDir())
        return "The path is a directory";
    return {};
}
} // namespace

#ifdef Q_OS_UNIX
namespace {
// The file a write of path replaces, or a refusal: a link is followed only as flags allow.
QString WriteTarget(const QString& path, int flags, QByteArray* target) {
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode) ||
        (flags & AtomicReplaceLink)) {
        *target = name;
        return {};
    }
    // Someone else's link would make us write wherever they chose, and so would our own link to
    // someone else's file (run as root, a link to a system file).
    if (link.st_uid != ::geteuid())
        return "The file is a link that belongs to another user";
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        return "The file is a link to a file that does not exist";
    *target = resolved;
    std::free(resolved);
    struct stat file {};
    if (::stat(target->constData(), &file) == 0 && file.st_uid != ::geteuid())
        return "The file is a link to a file of another user";
    return {};
}
} // namespace

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, int flags) {
    // Each step keeps the system's own reason ("No space left on device") and errno for callers.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    auto systemFail = [&fail](int number) {
        fail(QString::fromLocal8Bit(std::strerror(number)));
        errno = number;
        return false;
    };
    if (const QString refusal = PathRefusal(path); !refusal.isEmpty())
        return fail(refusal);

    // The temporary file lies beside the file replaced, so that the rename stays on one file
    // system; it gets the old file's permissions, or the usual ones of a new file.
    QByteArray target;
    if (const QString refusal = WriteTarget(path, flags, &target); !refusal.isEmpty())
        return fail(refusal);
    const QString finalPath = QFile::decodeName(target);
    struct stat old {};
    const bool replacing = ::lstat(target.constData(), &old) == 0 && !S_ISLNK(old.st_mode);
    if (replacing && !S_ISREG(old.st_mode))
        return fail("Not a regular file");
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        static const char kChars[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        temp = target + '.';
        for (int i = 0; i < 6; ++i)
            temp += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)];
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    replacing ? (old.st_mode & 07777) : 0666);
        if (fd < 0 && errno != EEXIST)
            return systemFail(errno);
    }
    if (fd < 0)
        return systemFail(EEXIST);
    auto abandon = [&](int number) {
        ::close(fd);
        ::unlink(temp.constData());
        return systemFail(number);
    };
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : EIO);
        done += n;
    }
    // On the disk before the rename, so that the new name never points at a cut file.
    if (!(flags & AtomicNoSync) && ::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(temp.constData());
        return systemFail(number);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int number = errno;
        ::unlink(temp.constData());
        return systemFail(number);
    }
    // Make the rename itself survive a power cut.
    if (flags & AtomicNoSync)
        return true;
    const int dir =
        ::open(QFile::encodeName(QFileInfo(finalPath).absolutePath()).constData(), O_RDONLY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
#else
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, int) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (const QString refusal = PathRefusal(path); !refusal.isEmpty())
        return fail(refusal);
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return fail(why);
    }
    if (!f.commit())
        return fail(f.errorString());
    return true;
}
#endif

void RemoveSaveLeftovers(const QString& path) {
    const QFileInfo info(path);
    const QString target = info.fileName();
    if (target.isEmpty())
        return;
    QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList({target + ".*"}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (IsSaveTemporary(name, target))
            dir.remove(name);
}
