/*
 * Turns the course of a run into CSV records and reads such records back. AsRunRecorder keeps the
 * file on air in current_ from Start to End, then hands the finished entry to write, which passes
 * it to AppendAsRun directly or through defer. AsRunRecord and toEntry are each other's reverse
 * and must agree on field order, time format and end texts. ReadAsRun splits the text with
 * parseCsv and converts record by record, and TotalAsRun sums the resulting entries.
 */
#include "asrun.h"

#include "clock.h"
#include "global.h"
#include "tags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

const QByteArray AsRunHeader =
    "start,end,list,group,path,title,artist,length_planned,length_played,ended\r\n";

namespace {
// The number of columns in AsRunHeader and of fields in AsRunRecord; toEntry refuses a record with
// more or fewer, so a new column has to be added in all these places.
constexpr int kFields = 10;
const char* const kTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// toEntry finds the end reason by comparing with the text of each value here. A value missing from
// this list could be written, but its records would count as bad when read.
const AsRunEnd kEnds[] = {AsRunEnd::Played, AsRunEnd::Skipped, AsRunEnd::Stopped, AsRunEnd::NotRead,
                          AsRunEnd::OutputSilent};

} // namespace

// Hours are neither padded nor wrapped at 24: 3723045 ms gives "1:02:03.045". A negative length is
// written as zero.
QString AsRunLengthText(qint64 ms) {
    ms = qMax<qint64>(0, ms);
    return QString("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'))
        .arg(ms % 1000, 3, 10, QChar('0'));
}

namespace {

bool parseLength(const QString& text, qint64* ms) {
    static const QRegularExpression re(R"(^(\d+):(\d\d):(\d\d)\.(\d\d\d)$)");
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    *ms = m.captured(1).toLongLong() * 3600000 + m.captured(2).toLongLong() * 60000 +
          m.captured(3).toLongLong() * 1000 + m.captured(4).toLongLong();
    return true;
}

// Quotes a field only when it needs it: the text a "b", c becomes "a ""b"", c", while a plain name
// goes out unchanged.
QByteArray field(const QString& text) {
    QByteArray b = text.toUtf8();
    if (!b.contains(',') && !b.contains('"') && !b.contains('\r') && !b.contains('\n'))
        return b;
    b.replace("\"", "\"\"");
    return '"' + b + '"';
}

// The records of RFC 4180 text: fields split at commas, quoted fields may hold commas, doubled
// quotes and line breaks. *cutShort is set when the text ends inside a quoted field.
QList<QStringList> parseCsv(const QString& text, bool* cutShort) {
    QList<QStringList> records;
    QStringList record;
    QString value;
    // any tells a record that has begun from an empty line: an empty line yields no record, but a
    // lone pair of quotes yields one with a single empty field.
    bool quoted = false, any = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            // This test has to come before the one for a single quote, or a doubled quote would
            // close the field at its first half.
            if (c == u'"' && i + 1 < n && text[i + 1] == u'"') {
                value += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                value += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = any = true;
        } else if (c == u',') {
            record << std::exchange(value, {});
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            if (any || !value.isEmpty())
                records << (record << std::exchange(value, {}));
            record.clear();
            any = false;
        } else {
            value += c;
            any = true;
        }
    }
    *cutShort = quoted;
    // A last record without a line break still counts; one that ends inside quotes is dropped and
    // reported through cutShort instead.
    if (!quoted && (any || !value.isEmpty()))
        records << (record << value);
    return records;
}

// Fills e field by field, so on false it may be half filled and must be discarded, as ReadAsRun
// does.
bool toEntry(const QStringList& f, AsRunEntry* e) {
    if (f.size() != kFields)
        return false;
    e->start = QDateTime::fromString(f[0], kTimeFormat);
    e->end = QDateTime::fromString(f[1], kTimeFormat);
    e->list = f[2];
    bool ok = true;
    e->group = f[3].isEmpty() ? 0 : f[3].toInt(&ok);
    e->path = f[4];
    e->title = f[5];
    e->artist = f[6];
    if (!ok || !e->start.isValid() || !e->end.isValid() || !parseLength(f[7], &e->plannedMs) ||
        !parseLength(f[8], &e->playedMs))
        return false;
    for (AsRunEnd end : kEnds)
        if (AsRunEndText(end) == f[9]) {
            e->ended = end;
            return true;
        }
    return false;
}
} // namespace

QString AsRunEndText(AsRunEnd ended) {
    switch (ended) {
    case AsRunEnd::Played:
        return "played";
    case AsRunEnd::Skipped:
        return "skipped";
    case AsRunEnd::Stopped:
        return "stopped";
    case AsRunEnd::NotRead:
        return "could not be read";
    case AsRunEnd::OutputSilent:
        return "output silent";
    }
    return {};
}

QString AsRunFileName(const QDate& day) {
    return "asrun-" + day.toString("yyyy-MM-dd") + ".csv";
}

QByteArray AsRunRecord(const AsRunEntry& e) {
    const QStringList fields = {e.start.toString(kTimeFormat),
                                e.end.toString(kTimeFormat),
                                e.list,
                                e.group > 0 ? QString::number(e.group) : QString(),
                                e.path,
                                e.title,
                                e.artist,
                                AsRunLengthText(e.plannedMs),
                                AsRunLengthText(e.playedMs),
                                AsRunEndText(e.ended)};
    QByteArray line;
    for (const QString& f : fields)
        line += (line.isEmpty() ? "" : ",") + field(f);
    return line + "\r\n";
}

bool AppendAsRun(const QString& logDir, const AsRunEntry& entry) {
    if (!QFileInfo(logDir).isDir() && !QDir().mkdir(logDir))
        return false;
    QFile file(JoinPath(logDir, AsRunFileName(entry.start.date())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A file left empty by a failed first write gets its header too.
    const QByteArray bytes = (file.size() == 0 ? AsRunHeader : QByteArray()) + AsRunRecord(entry);
    // write may only fill QFile's buffer; flush passes the bytes to the system, so that a full
    // disk shows up in the result.
    return file.write(bytes) == bytes.size() && file.flush();
}

AsRunFile ReadAsRun(const QString& path) {
    AsRunFile r;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        r.error = QFileInfo::exists(path) ? file.errorString() : "No such file";
        return r;
    }
    bool cutShort = false;
    const QList<QStringList> records = parseCsv(QString::fromUtf8(file.readAll()), &cutShort);
    r.ok = true;
    r.badRecords = cutShort ? 1 : 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Only the first record can be the header; value(0) gives an empty string should a record
        // have no fields.
        if (i == 0 && records[i].value(0) == "start")
            continue;
        AsRunEntry e;
        if (toEntry(records[i], &e))
            r.entries << e;
        else
            ++r.badRecords;
    }
    return r;
}

AsRunTotals TotalAsRun(const QList<AsRunEntry>& entries) {
    AsRunTotals t;
    for (const AsRunEntry& e : entries) {
        // A linear search in a list rather than a map keeps the lists in the order of their first
        // records.
        auto it = std::find_if(t.lists.begin(), t.lists.end(),
                               [&](const AsRunTotals::List& l) { return l.list == e.list; });
        if (it == t.lists.end())
            it = t.lists.insert(t.lists.end(), {e.list});
        ++it->records;
        it->plannedMs += e.plannedMs;
        it->playedMs += e.playedMs;
        ++t.ended[int(e.ended)];
        ++t.records;
        t.plannedMs += e.plannedMs;
        t.playedMs += e.playedMs;
    }
    return t;
}

// End must run before current_ is replaced, since it writes the previous file's record from it.
void AsRunRecorder::Start(const QString& list, int group, const QString& path, qint64 plannedMs) {
    End(AsRunEnd::Played); // a file still open here ended unseen
    const TrackTags names = TrackNames(path);
    current_ = {Now(),       {},           list,      group, path,
                names.title, names.artist, plannedMs, 0,     AsRunEnd::Played};
    playing_ = true;
    // Silence is sampled here and once more in End; an output that was silent only in between goes
    // unnoticed.
    silent_ = silentNow();
    pausedAt_ = {};
    pausedMs_ = 0;
}

// A valid pausedAt_ is the paused state itself, so a repeated call with the same value changes
// nothing and a pause keeps its first start time.
void AsRunRecorder::SetPaused(bool paused) {
    if (!playing_ || paused == pausedAt_.isValid())
        return;
    if (paused) {
        pausedAt_ = Now();
    } else {
        pausedMs_ += pausedAt_.msecsTo(Now());
        pausedAt_ = {};
    }
}

void AsRunRecorder::End(AsRunEnd ended) {
    if (!playing_)
        return;
    playing_ = false;
    SetPaused(false);
    AsRunEntry e = current_;
    e.end = Now();
    // Started at 10:00:00, ended at 10:03:30 with a finished pause of 30 seconds: 210000 - 30000 =
    // 180000 ms. The lower bound keeps a clock that was set back from giving a negative length.
    e.playedMs = qMax<qint64>(0, e.start.msecsTo(e.end) - pausedMs_);
    // Played through while no one could hear it.
    if (ended == AsRunEnd::Played && (silent_ || silentNow()))
        ended = AsRunEnd::OutputSilent;
    // Only Played can have become OutputSilent above; a skipped or stopped file keeps its reason
    // even when the output was silent.
    e.ended = ended;
    write(e);
}

// Writes its own entry with equal start and end and leaves current_ alone, so a file that is
// playing meanwhile still gets its record from End.
void AsRunRecorder::NotRead(const QString& list, int group, const QString& path) {
    const QDateTime now = Now();
    write({now, now, list, group, path, QString(), QString(), 0, 0, AsRunEnd::NotRead});
}

void AsRunRecorder::write(AsRunEntry entry) const {
    if (logDir.isEmpty())
        return;
    // The deferred call holds copies of the folder and the entry, so later changes to logDir or to
    // the recorder do not affect it.
    if (defer)
        defer([dir = logDir, entry] { AppendAsRun(dir, entry); });
    else
        AppendAsRun(logDir, entry);
}
