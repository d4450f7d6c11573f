/*
 * Steps a run through its entries, passing over those that cannot be played. PlayFrom starts an
 * entry, Started notes it and calls Prepare, and Prepare queues the next playable one on the
 * output. When FileEnded comes, that queued file is already sounding, so it is only taken over and
 * reported. A file queued from the following run is kept in carried_ across RunEnded, for a Begin
 * called from that signal to adopt.
 */
#include "runsequencer.h"

#include "playlog.h"

#include <utility>

RunSequencer::RunSequencer(RunOutput* output, std::function<qint64(const QString&)> measureMs,
                           QObject* parent)
    : QObject(parent), output_(output), measure_(std::move(measureMs)) {}

void RunSequencer::Begin(const Options& options, const QStringList& entries, int first,
                         qint64 firstStartMs) {
    DropPrepared();
    options_ = options;
    active_ = true;
    played_ = false;
    current_ = -1;
    unplayableThisRun_.clear();
    // Comes after current_ is reset, so the Reprepare inside it does nothing and no file is queued
    // before one has started.
    SetEntries(entries);
    if (options_.dayLog)
        WriteLogEntry(options_.logDir, QString(), 1);

    if (carried_.index >= 0) {
        // The first file of this run began as the last one of the run before ended. It is
        // taken when the list is the one it was prepared from; otherwise the list decides.
        const Prepared carried = std::exchange(carried_, {});
        auto holds = [this](int index, const QString& path) {
            return index < entries_.size() && entries_[index] == path;
        };
        // Prepare numbers the following entries from 0, so a carried file fits only a run that
        // begins at 0. The entries passed over before it must also be unchanged, as they are
        // reported by index.
        bool same = first == 0 && holds(carried.index, carried.path);
        for (const Passed& p : carried.passedNext)
            same = same && holds(p.index, p.path);
        if (same) {
            for (const Passed& p : carried.passedNext) {
                emit EntrySelected(p.index);
                Record(p);
            }
            emit EntrySelected(carried.index);
            Started(carried.index);
            return;
        }
        output_->Stop();
    }
    PlayFrom(first, firstStartMs);
}

void RunSequencer::FileEnded() {
    if (!active_ || current_ < 0)
        return;
    const int done = current_;
    // Cleared before the signal, so a handler that calls SetEntries does not make Prepare drop the
    // file that is already sounding.
    current_ = -1;
    emit EntryDone(done);
    if (prepared_.index < 0) {
        prepared_ = {};
        PlayFrom(done + 1, 0);
        return;
    }
    // The prepared file is already sounding: only the bookkeeping follows it.
    const Prepared next = std::exchange(prepared_, {});
    output_->TakeQueued();
    for (const Passed& p : next.passedHere) {
        emit EntrySelected(p.index);
        Record(p);
    }
    // prepared_ is already empty here, so the DropPrepared in EndRun leaves the output alone.
    if (next.nextRun) {
        carried_ = next;
        EndRun(false);
        return;
    }
    emit EntrySelected(next.index);
    Started(next.index);
}

void RunSequencer::FileReadFailed(const QString& path, const QString& reason) {
    if (!active_)
        return;
    const QString text = "'" + path + "' could not be read (" + reason + ")";
    if (options_.dayLog)
        WriteAudioNotice(options_.logDir, text);
    WriteErrorLogMessage(options_.logDir, "Error Playing file " + text);
}

void RunSequencer::Skip() {
    if (!active_ || current_ < 0)
        return;
    // The queued file is given up and the search starts again behind the skipped entry, so entries
    // passed over are checked anew and reported by PlayFrom.
    DropPrepared();
    const int done = current_;
    current_ = -1;
    emit EntryDone(done);
    PlayFrom(done + 1, 0);
}

void RunSequencer::Stop() {
    if (!active_)
        return;
    DropPrepared();
    current_ = -1;
    EndRun(true);
}

void RunSequencer::Reprepare() {
    if (active_ && current_ >= 0)
        Prepare();
}

// Keeps current_ as it is, so during a run the new list must hold the playing entry at the same
// index. lengths_ gets one value per entry, 0 where nothing was measured, to stay in step with
// entries_. What was queued may no longer come next, hence the Reprepare.
void RunSequencer::SetEntries(const QStringList& entries) {
    entries_ = entries;
    lengths_.clear();
    for (const QString& e : entries_)
        lengths_ << (measure_ ? qMax<qint64>(0, measure_(e)) : 0);
    Reprepare();
}

// Counts the current entry in full, not by what is left of it: lengths of 180000, 200000 and 60000
// ms with entry 1 playing give 260000. Before a start the whole list counts.
qint64 RunSequencer::TotalRemainingMs() const {
    qint64 sum = 0;
    for (int i = qMax(current_, 0); i < lengths_.size(); ++i)
        sum += lengths_[i];
    return sum;
}

RunSequencer::Problem RunSequencer::Check(const QString& path, QString* found) const {
    // A lookup that fails counts as a missing file; the day log line is written by Record.
    return CheckPlayFile(path, false, options_.logDir, found) ? Problem::None : Problem::Missing;
}

// Tries entries in order until one starts. An empty list, or one with nothing playable, ends the
// run at once, so RunEnded can be emitted while Begin is still running.
void RunSequencer::PlayFrom(int index, qint64 startMs) {
    for (int i = qMax(index, 0); i < entries_.size(); ++i) {
        emit EntrySelected(i);
        const QString path = entries_[i];
        QString found;
        Problem problem = Check(path, &found);
        if (problem == Problem::None) {
            if (output_->Start(found, startMs)) {
                Started(i);
                return;
            }
            problem = Problem::CannotPlay;
        }
        // Notes the entry as listed, not the path found for it, so that it can be compared with
        // the list later.
        Record({i, path, problem});
    }
    EndRun(false);
}

void RunSequencer::Started(int index) {
    current_ = index;
    played_ = true;
    if (options_.dayLog)
        WriteLogEntry(options_.logDir, entries_[index], 3);
    // Prepared first, so that whoever learns of the start also learns what follows it.
    Prepare();
    emit EntryStarted(index, entries_[index]);
}

void RunSequencer::Prepare() {
    DropPrepared();
    if (!active_ || current_ < 0)
        return;
    // Entries that fail here are collected, not reported, because their turn comes only when the
    // current file ends. If nothing can be queued at all, the collection is discarded and PlayFrom
    // finds the failures again.
    Prepared p;
    // True when entry path could be queued; otherwise it goes to passed.
    auto tryQueue = [this](int index, const QString& path, QList<Passed>* passed) {
        QString found;
        Problem problem = Check(path, &found);
        if (problem == Problem::None) {
            if (output_->Queue(found))
                return true;
            problem = Problem::CannotPlay;
        }
        *passed << Passed{index, path, problem};
        return false;
    };
    for (int i = current_ + 1; i < entries_.size(); ++i) {
        if (tryQueue(i, entries_[i], &p.passedHere)) {
            p.index = i;
            p.path = entries_[i];
            prepared_ = p;
            return;
        }
    }
    // Reached only when the rest of this run has nothing to queue; the index then counts within
    // the following run's list.
    const QStringList following = FollowingEntries ? FollowingEntries() : QStringList();
    for (int i = 0; i < following.size(); ++i) {
        if (tryQueue(i, following[i], &p.passedNext)) {
            p.index = i;
            p.path = following[i];
            p.nextRun = true;
            prepared_ = p;
            return;
        }
    }
}

void RunSequencer::DropPrepared() {
    if (prepared_.index >= 0)
        output_->DropQueued();
    prepared_ = {};
}

void RunSequencer::Record(const Passed& p) {
    const bool exists = p.problem == Problem::CannotPlay;
    if (!options_.autoCart) {
        // Carts keep no day log: every file that did not play goes to ERROR.LOG.
        WriteErrorLog(options_.logDir, p.path, exists);
        emit EntryDone(p.index);
        return;
    }
    // recorded_ holds failures of earlier runs in which nothing played. It is filled only at the
    // end of a run, so a file listed twice in one run is passed to the log twice.
    if (!recorded_.contains(p.path)) {
        if (options_.dayLog)
            WriteLogEntry(options_.logDir, p.path, exists ? 6 : 4);
        else
            WriteErrorLog(options_.logDir, p.path, exists);
    }
    unplayableThisRun_ << p.path;
}

// If nothing played, the failed paths are remembered, so that a list repeated over and over does
// not report the same files on each round. Once a run has played something, the memory is cleared
// and a later failure is reported again.
void RunSequencer::EndRun(bool stopped) {
    // Must be false before RunEnded is emitted: a handler may call Begin, and active_ being true
    // afterwards shows that a new run has begun.
    active_ = false;
    current_ = -1;
    DropPrepared();
    if (played_)
        recorded_.clear();
    else
        for (const QString& path : std::as_const(unplayableThisRun_))
            recorded_.insert(path);
    unplayableThisRun_.clear();
    if (options_.dayLog)
        WriteLogEntry(options_.logDir, QString(), 2);
    emit RunEnded(played_, stopped);
    // No run took the file that began for it: it must not play on its own.
    if (carried_.index >= 0 && !active_) {
        carried_ = {};
        output_->Stop();
    }
}
