#include "global.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

const QString NewLine = QStringLiteral("\r\n");

namespace {

// Whole minutes and the rest of x >= 0, so that every whole number of seconds keeps its exact
// seconds even where x / 60 rounds up in floating point.
void SplitMinutes(double x, double& minutes, double& rest) {
    minutes = std::floor(x / 60);
    rest = x - 60 * minutes;
    if (rest < 0) {
        minutes -= 1;
        rest += 60;
    } else if (rest >= 60) {
        minutes += 1;
        rest -= 60;
    }
}

QString TwoDigits(double v) {
    return QString::number(v, 'f', 0).rightJustified(2, u'0');
}

double PixelsPerInch() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const double dpi = screen->logicalDotsPerInch();
            if (dpi > 0)
                return dpi;
        }
    }
    return 96.0;
}

bool HasWildcard(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

bool IsVisibleFile(const QFileInfo& info) {
    return info.isFile() && !info.isHidden();
}

} // namespace

QString FormatTime(double seconds) {
    if (!std::isfinite(seconds))
        seconds = 0;
    const double x = std::fabs(seconds);
    double minutes, rest;
    SplitMinutes(x, minutes, rest);
    const double h = std::floor(minutes / 60);
    const double m = minutes - 60 * h;
    const double s = std::floor(rest);
    // Overtime of a file or group shows as "-0:00:05"; less than a whole second shows as zero.
    const bool negative = seconds < 0 && (minutes > 0 || s > 0);
    return (negative ? "-" : " ") + QString::number(h, 'f', 0) + ":" + TwoDigits(m) + ":" +
           TwoDigits(s);
}

QString FormatTimeTenths(double seconds) {
    if (!std::isfinite(seconds))
        seconds = 0;
    // Rounded to tenths (halves away from zero) before splitting, so that 59.96 gives
    // " 0:01:00.0" and never a seconds field of 60.
    const double tenths = std::round(std::fabs(seconds) * 10);
    const double minutes = std::floor(tenths / 600);
    const double restTenths = tenths - 600 * minutes;
    const double h = std::floor(minutes / 60);
    const double m = minutes - 60 * h;
    const bool negative = seconds < 0 && tenths > 0;
    const double wholeSeconds = std::floor(restTenths / 10);
    const double tenth = restTenths - 10 * wholeSeconds;
    return (negative ? "-" : " ") + QString::number(h, 'f', 0) + ":" + TwoDigits(m) + ":" +
           TwoDigits(wholeSeconds) + "." + QString::number(tenth, 'f', 0);
}

QString ResolveFileCase(const QString& path) {
    const QString name = FilePart(path);
    // The system would read a path only up to a NUL and find another file.
    if (name.isEmpty() || HasWildcard(name) || path.contains(QChar(0)))
        return QString();
    const QFileInfo exact(path);
    if (exact.exists())
        return IsVisibleFile(exact) ? path : QString();
    // The name may be written in other letter case than on the disk.
    const QString dirPart = PathPart(path);
    const QDir dir(dirPart.isEmpty() ? QStringLiteral(".") : dirPart);
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && IsVisibleFile(QFileInfo(dir, entry)))
            return dirPart + entry;
    }
    return QString();
}

bool FileExists(const QString& path) {
    return !ResolveFileCase(path).isEmpty();
}

bool DirExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString ReplaceText(QString text, const QString& find, const QString& replacement) {
    if (find.isEmpty())
        return text;
    // Each search starts again at the beginning, unless the replacement holds the search text
    // itself; then the search goes on after it, so that the loop ends.
    const bool restart = !replacement.contains(find, Qt::CaseInsensitive);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, from, Qt::CaseInsensitive);
        if (at < 0)
            return text;
        text = text.left(at) + replacement + text.mid(at + find.size());
        from = restart ? 0 : at + replacement.size();
    }
}

bool IsPathSeparator(QChar c) {
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/';
#else
    return c == u'/';
#endif
}

QString PathPart(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathSeparator(path[i]))
            return path.left(i + 1);
    return QString("");
}

QString FilePart(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathSeparator(path[i]))
            return path.mid(i + 1);
    return path;
}

QString JoinPath(const QString& dir, const QString& name) {
    if (dir.isEmpty())
        return name;
    qsizetype end = dir.size();
    while (end > 0 && IsPathSeparator(dir[end - 1]))
        --end;
    qsizetype start = 0;
    while (start < name.size() && IsPathSeparator(name[start]))
        ++start;
    return dir.left(end) + QDir::separator() + name.mid(start);
}

const QStringList AudioNameFilters = {"*.wav", "*.mp3", "*.flac", "*.ogg", "*.opus"};

QString AudioKind(const QString& path) {
    const QString tail = path.right(3).toUpper();
    if (tail == "WAV" || tail == "MP3")
        return tail;
    // The formats libsndfile decodes besides WAV and MP3, known by their extensions.
    for (const char* kind : {"FLAC", "OGG", "OPUS"})
        if (path.endsWith(u'.' + QLatin1String(kind), Qt::CaseInsensitive))
            return kind;
    return {};
}

double Val(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    QString number;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        number += text[i++];
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            number += c;
            digits = true;
        } else if (c == u'.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0;
}

QString NumText(long long n) {
    return (n >= 0 ? " " : "") + QString::number(n);
}

long long RoundHalfEven(double x) {
    if (std::isnan(x))
        return 0;
    const double r = std::nearbyint(x); // the default rounding mode sends halves to even
    if (r >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

int TwipsToPixels(int twips) {
    return int(std::lround(twips * PixelsPerInch() / 1440.0));
}

int PixelsToTwips(int pixels) {
    return int(std::lround(pixels * 1440.0 / PixelsPerInch()));
}

void Delay(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(std::abs(seconds)));
}
