/*
 * Keeps analysis figures in a hash by absolute path and mirrors them in a text file of one
 * tab-separated line per audio file. Lookup answers from the hash when size and modification time
 * match, and otherwise lets Reload take in a changed cache file before giving up. Store changes
 * only the hash and marks it dirty; Save merges the hash with what the file holds by then and
 * writes the result. The mutex covers the hash, the dirty mark and the remembered stamp of the
 * cache file, which Lookup, Store and Save share.
 */
#include "analysiscache.h"

#include "appdir.h"
#include "settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
// The first line of the file; a file with another first line (another version) is ignored.
const QByteArray Header = "Jinglox analysis cache 1";

// Figures are written with enough digits to read back to the same value in any locale.
QByteArray Number(double v) {
    // The reader accepts this one spelling for a value that is not finite, as silent files have
    // for loudness and peak.
    if (!std::isfinite(v))
        return "-inf";
    return QByteArray::number(v, 'g', 17);
}

double ReadNumber(const QByteArray& text, bool* ok) {
    if (text == "-inf")
        return -INFINITY;
    return text.toDouble(ok);
}
} // namespace

QString AnalysisCache::DefaultPath() {
    return AppDir() + "/Analysis.cache";
}

AnalysisCache::AnalysisCache(const QString& file) : file_(file) {
    Reload();
}

// Lookup calls this with the mutex held, so it must not lock it again: std::mutex is not
// recursive. It is const because Lookup is; the members it changes are mutable.
void AnalysisCache::Reload() const {
    qint64 size = -1, modified = -1;
    Stamp(file_, &size, &modified);
    // An unchanged stamp means there is nothing new to read, so repeated misses cost a stat and
    // not a parse. A cache file that does not exist gives -1 for both, which equals the initial
    // values.
    if (size == fileSize_ && modified == fileModified_)
        return;
    fileSize_ = size;
    fileModified_ = modified;
    // Figures measured here and not saved yet stay; the file's are newer for the others.
    const QHash<QString, Entry> stored = Load(file_);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // For a path known on both sides the later modification time wins, and on a tie the file's
        // entry does.
        const auto mine = entries_.constFind(it.key());
        if (mine == entries_.cend() || mine->Modified <= it->Modified)
            entries_.insert(it.key(), it.value());
    }
}

bool AnalysisCache::Stamp(const QString& path, qint64* size, qint64* modified) {
    const QFileInfo info(path);
    // On failure the outputs stay as the caller set them; Reload relies on this for its -1 values.
    if (!info.isFile())
        return false;
    *size = info.size();
    *modified = info.lastModified().toMSecsSinceEpoch();
    return true;
}

FileStamp AnalysisCache::StampOf(const QString& path) {
    FileStamp stamp;
    if (!Stamp(path, &stamp.size, &stamp.modified))
        stamp.size = -1;
    return stamp;
}

bool AnalysisCache::Lookup(const QString& path, FileAnalysis* figures) const {
    return Lookup(path, StampOf(path), figures);
}

bool AnalysisCache::Lookup(const QString& path, const FileStamp& stamp,
                           FileAnalysis* figures) const {
    if (stamp.size < 0)
        return false;
    const qint64 size = stamp.size, modified = stamp.modified;
    // The key has to be formed just as in Store, or a relative path would miss its own entry.
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard<std::mutex> lock(mutex_);
    auto holds = [&](QHash<QString, Entry>::const_iterator it) {
        return it != entries_.cend() && it->Size == size && it->Modified == modified;
    };
    auto it = entries_.constFind(key);
    if (!holds(it)) {
        Reload();
        // Looked up afresh, because Reload may have inserted into the hash, which invalidates
        // iterators.
        it = entries_.constFind(key);
        if (!holds(it))
            return false;
    }
    *figures = it->Figures;
    return true;
}

void AnalysisCache::Store(const QString& path, const FileAnalysis& figures) {
    const QString key = QFileInfo(path).absoluteFilePath();
    // A path that would break its line is not kept; the file is simply measured again.
    if (key.contains('\t') || key.contains('\r') || key.contains('\n'))
        return;
    Entry e;
    // The disk is asked before the lock is taken, so a slow share does not hold up other threads'
    // lookups.
    if (!Stamp(path, &e.Size, &e.Modified))
        return;
    e.Figures = figures;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.insert(key, e);
    dirty_ = true;
}

bool AnalysisCache::Dirty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dirty_;
}

QHash<QString, AnalysisCache::Entry> AnalysisCache::Load(const QString& file) {
    QHash<QString, Entry> entries;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Trimming removes the carriage return that Save puts before each line feed.
    if (lines.isEmpty() || lines.first().trimmed() != Header)
        return entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split('\t');
        // Also passes over the empty piece that split yields after the final line break.
        if (fields.size() != 10)
            continue;
        Entry e;
        bool ok[10];
        e.Size = fields[1].toLongLong(&ok[1]);
        e.Modified = fields[2].toLongLong(&ok[2]);
        e.Figures.IntegratedLufs = ReadNumber(fields[3], &ok[3]);
        e.Figures.RangeLu = ReadNumber(fields[4], &ok[4]);
        e.Figures.TruePeakDbtp = ReadNumber(fields[5], &ok[5]);
        e.Figures.CueInMs = fields[6].toInt(&ok[6]);
        e.Figures.CueOutMs = fields[7].toInt(&ok[7]);
        e.Figures.SegueMs = fields[8].toInt(&ok[8]);
        e.Figures.LengthMs = fields[9].toInt(&ok[9]);
        ok[0] = !fields[0].isEmpty();
        ok[3] = ok[3] || fields[3] == "-inf";
        ok[5] = ok[5] || fields[5] == "-inf";
        // One unreadable field drops its own line only; the other entries still load. A path
        // listed twice keeps its last line.
        if (std::all_of(ok, ok + 10, [](bool b) { return b; }))
            entries.insert(QString::fromUtf8(fields[0]), e);
    }
    return entries;
}

bool AnalysisCache::Save(QString* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read again here, so that entries another program has written since the last Reload survive
    // the rewrite.
    QHash<QString, Entry> merged = Load(file_);
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        merged.insert(it.key(), it.value());
    QByteArray bytes = Header + "\r\n";
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const FileAnalysis& a = it->Figures;
        bytes += it.key().toUtf8() + '\t' + QByteArray::number(it->Size) + '\t' +
                 QByteArray::number(it->Modified) + '\t' + Number(a.IntegratedLufs) + '\t' +
                 Number(a.RangeLu) + '\t' + Number(a.TruePeakDbtp) + '\t' +
                 QByteArray::number(a.CueInMs) + '\t' + QByteArray::number(a.CueOutMs) + '\t' +
                 QByteArray::number(a.SegueMs) + '\t' + QByteArray::number(a.LengthMs) + "\r\n";
    }
    // On failure the hash and the dirty mark stay as they are, so a later Save can try again.
    if (!WriteFileAtomic(file_, bytes, error))
        return false;
    entries_ = merged;
    dirty_ = false;
    // Remembers the stamp of our own write; without it the next miss would read back what was just
    // written.
    Stamp(file_, &fileSize_, &fileModified_);
    return true;
}
