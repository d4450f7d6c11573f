#include "resumepoint.h"

#include "autocart.h"
#include "global.h"

#include <QLocale>
#include <algorithm>
#include <limits>

namespace {

const QString TimeStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The group loader passes over lines made of blanks only; they are no entries.
bool OnlyBlanks(const QString& line) {
    return !line.isEmpty() &&
           std::all_of(line.begin(), line.end(), [](QChar c) { return c == ' '; });
}

struct Walk {
    const FileLengthMs& lengthMs;
    qint64 down;      // ms
    qint64 remaining; // ms of the programme counted so far, from the saved position on
};

// Walks the groups after group0 in file order, as an AutoSequence run would load them, and
// returns the group and entry at which the count passes the downtime. Stops at "[End]" or at
// the file's end; never wraps to group 1.
std::optional<ResumePoint> WalkFollowingGroups(Walk& w, const QStringList& lines, int group0,
                                               int* invalidHeaders) {
    int g = group0 + 1;
    int i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i];
        if (line == QLatin1String("[End]"))
            return std::nullopt;
        bool badLength = false;
        const int n = PlayerGroupLineNumber(line, &badLength);
        if (n < 0) {
            ++i;
            continue;
        }
        if (badLength) {
            ++*invalidHeaders;
            ++i;
            continue;
        }
        if (n > g) {
            ++g; // a gap: the loader would not find group g, and the lines of n are passed over
            ++i;
            continue;
        }
        if (n < g) {
            ++i;
            continue;
        }
        // The wanted group: its entries by the loader's rule, up to an empty line or the next
        // bracketed line (which is examined again as a header).
        ++i;
        int k = 0;
        while (i < lines.size() && !lines[i].isEmpty() && !lines[i].startsWith('[')) {
            if (!OnlyBlanks(lines[i])) {
                const qint64 len = w.lengthMs(lines[i]);
                if (w.down < w.remaining + len) {
                    ResumePoint p;
                    p.Action = ResumeAction::InGroup;
                    p.Group = g;
                    p.Entry = k;
                    p.PositionMs = qint32(w.down - w.remaining);
                    return p;
                }
                w.remaining += len;
                ++k;
            }
            ++i;
        }
        ++g;
    }
    return std::nullopt;
}

ResumePoint InList(int entry, qint64 position) {
    ResumePoint p;
    p.Action = ResumeAction::InList;
    p.Entry = entry;
    p.PositionMs = qint32(std::clamp<qint64>(position, 0, std::numeric_limits<qint32>::max()));
    return p;
}

} // namespace

QString ResumeTimeStampText(const QDateTime& t) {
    return QLocale::c().toString(t, TimeStampFormat);
}

std::optional<qint64> SecondsSinceTimeStamp(const QString& timeStamp, const QDateTime& now) {
    const QDateTime t = QLocale::c().toDateTime(timeStamp.trimmed(), TimeStampFormat);
    if (!t.isValid())
        return std::nullopt;
    return t.secsTo(now);
}

ResumePoint FindResumePoint(const ResumeSettings& settings, const ResumeStatus& status,
                            std::optional<qint64> downSeconds, const QStringList& list,
                            const std::optional<QStringList>& autoCartLines,
                            const FileLengthMs& lengthMs) {
    if (!settings.AutoResume)
        return {};
    // A damaged status cannot point before the list or before the start of a file.
    const int index = std::max(status.ListIndex, 0);
    const qint64 position = std::max<qint64>(status.PositionMs, 0);
    const ResumePoint atLast = InList(index, position);

    if (settings.StartAtLast)
        return atLast;
    if (!downSeconds)
        return {};

    ResumePoint logged;
    logged.LogDowntime = true;
    // The clock was set back: no time has passed.
    logged.DownSeconds = std::max<qint64>(*downSeconds, 0);
    auto withLog = [&](ResumePoint p) {
        p.LogDowntime = true;
        p.DownSeconds = logged.DownSeconds;
        p.InvalidHeaders = logged.InvalidHeaders;
        return p;
    };

    // A downtime beyond the 32-bit millisecond count is too long whatever follows.
    const bool tooLongToCount =
        logged.DownSeconds > qint64(std::numeric_limits<qint32>::max()) / 1000;
    const qint64 down = logged.DownSeconds * 1000;

    if (!tooLongToCount) {
        if (!settings.IgnoreTime.isEmpty() && double(down) < Val(settings.IgnoreTime) * 60000.0)
            return withLog(atLast);

        const qint64 current = index < list.size() ? lengthMs(list[index]) : 0;
        if (position + down < current)
            return withLog(InList(index, position + down));

        // What was left of the interrupted file; nothing when it is gone or shorter than the
        // saved position.
        Walk w{lengthMs, down, std::max<qint64>(current - position, 0)};
        for (int i = index + 1; i < list.size(); ++i) {
            const qint64 len = lengthMs(list[i]);
            if (down < w.remaining + len)
                return withLog(InList(i, down - w.remaining));
            w.remaining += len;
        }

        if (settings.AutoSequence) {
            if (!autoCartLines)
                return withLog({});
            if (auto p =
                    WalkFollowingGroups(w, *autoCartLines, status.GroupNum, &logged.InvalidHeaders))
                return withLog(*p);
        }
    }

    ResumePoint p;
    if (settings.DownTooLong == QLatin1String("1"))
        p.Action = ResumeAction::Stop;
    else if (settings.DownTooLong == QLatin1String("2"))
        p.Action = ResumeAction::StartOver;
    else if (settings.DownTooLong == QLatin1String("3"))
        p = atLast;
    return withLog(p);
}
