#include "runsequencer.h"

#include "playlog.h"

#include <QFileInfo>
#include <limits>
#include <utility>

RunSequencer::RunSequencer(RunOutput* output, std::function<qint64(const QString&)> measureMs,
                           QObject* parent)
    : QObject(parent), output_(output), measure_(std::move(measureMs)) {
    prepareTimer_.setSingleShot(true);
    connect(&prepareTimer_, &QTimer::timeout, this, [this] { Prepare(); });
    // A file being written changes again within this time; one that holds still is complete.
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(250);
    connect(&settleTimer_, &QTimer::timeout, this, [this] { Settled(); });
}

QString RunSequencer::NextPath() const {
    if (prepared_.index >= 0)
        return prepared_.path;
    return active_ && current_ >= 0 ? entries_.value(current_ + 1) : QString();
}

void RunSequencer::Begin(const Options& options, const QStringList& entries, int first,
                         qint64 firstStartMs) {
    DropPrepared();
    options_ = options;
    AsRun.logDir = options.logDir;
    active_ = true;
    played_ = false;
    current_ = -1;
    unplayableThisRun_.clear();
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
        bool same = first == 0 && holds(carried.index, carried.path);
        for (const Passed& p : carried.passedNext)
            same = same && holds(p.index, p.path);
        if (same) {
            for (const Passed& p : carried.passedNext) {
                emit EntrySelected(p.index);
                Record(p);
            }
            emit EntrySelected(carried.index);
            ticket_ = carried.ticket;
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
    current_ = -1;
    AsRun.End(AsRunEnd::Played);
    emit EntryDone(done);
    if (prepared_.index < 0) {
        prepared_ = {};
        PlayFrom(done + 1, 0);
        return;
    }
    // The prepared file is already sounding: only the bookkeeping follows it.
    const Prepared next = std::exchange(prepared_, {});
    ticket_ = output_->TakeQueued();
    for (const Passed& p : next.passedHere) {
        emit EntrySelected(p.index);
        Record(p);
    }
    if (next.nextRun) {
        carried_ = next;
        EndRun(false);
        return;
    }
    emit EntrySelected(next.index);
    Started(next.index);
}

void RunSequencer::Ended(quint64 ticket) {
    if (active_ && current_ >= 0 && ticket == ticket_)
        FileEnded();
}

void RunSequencer::Began(quint64 ticket) {
    if (active_ && current_ >= 0 && prepared_.index >= 0 && ticket == prepared_.ticket)
        FileEnded();
}

void RunSequencer::CatchUp() {
    if (active_ && current_ >= 0 && prepared_.index >= 0 && output_->QueuedBegan())
        FileEnded();
}

void RunSequencer::ReadFailed(quint64 ticket, const QString& reason) {
    if (!active_ || current_ < 0 || ticket != ticket_)
        return;
    // The file was logged as played when it began; the log says where it stopped short.
    const QString text = "'" + entries_.value(current_) + "' could not be read (" + reason + ")";
    if (options_.dayLog)
        WriteAudioNotice(options_.logDir, text);
    WriteErrorLogMessage(options_.logDir, "Error Playing file " + text);
    // Its as-run record ends here; the end that follows has nothing left to record.
    AsRun.End(AsRunEnd::NotRead);
}

void RunSequencer::Skip() {
    if (!active_ || current_ < 0)
        return;
    DropPrepared();
    const int done = current_;
    current_ = -1;
    AsRun.End(AsRunEnd::Skipped);
    emit EntryDone(done);
    PlayFrom(done + 1, 0);
}

void RunSequencer::Stop() {
    if (!active_)
        return;
    DropPrepared();
    current_ = -1;
    AsRun.End(AsRunEnd::Stopped);
    EndRun(true);
}

void RunSequencer::Reprepare() {
    if (active_ && current_ >= 0)
        SchedulePrepare();
}

void RunSequencer::SchedulePrepare() {
    DropPrepared();
    prepareTimer_.stop();
    if (!active_ || current_ < 0 || held_)
        return;
    const qint64 early = output_->RemainingMs() - PlayingSoonerMs() - options_.prepareLeadMs;
    if (early <= 0)
        Prepare();
    else
        prepareTimer_.start(int(qMin<qint64>(early, std::numeric_limits<int>::max())));
}

void RunSequencer::SetEntries(const QStringList& entries) {
    entries_ = entries;
    lengths_.clear();
    for (const QString& e : entries_)
        lengths_ << (measure_ ? qMax<qint64>(0, measure_(e)) : 0);
    sooner_.clear();
    for (int i = 0; i < entries_.size(); ++i)
        sooner_ << (SegueSoonerMs && i + 1 < entries_.size()
                        ? SegueSoonerMs(entries_[i], entries_[i + 1])
                        : 0);
    Reprepare();
}

qint64 RunSequencer::TotalRemainingMs() const {
    qint64 sum = 0;
    for (int i = qMax(current_, 0); i < lengths_.size(); ++i)
        sum += lengths_[i] - sooner_.value(i);
    return sum;
}

RunSequencer::Problem RunSequencer::Check(const QString& path, QString* found) const {
    // A lookup that fails counts as a missing file; the day log line is written by Record.
    return CheckPlayFile(path, false, options_.logDir, found) ? Problem::None : Problem::Missing;
}

void RunSequencer::PlayFrom(int index, qint64 startMs) {
    for (int i = qMax(index, 0); i < entries_.size(); ++i) {
        emit EntrySelected(i);
        const QString path = entries_[i];
        QString found;
        Problem problem = Check(path, &found);
        if (problem == Problem::None) {
            if (const quint64 ticket = output_->Start(found, startMs)) {
                ticket_ = ticket;
                Started(i);
                return;
            }
            problem = Problem::CannotPlay;
        }
        Record({i, path, problem});
    }
    EndRun(false);
}

void RunSequencer::Started(int index) {
    current_ = index;
    played_ = true;
    if (options_.dayLog)
        WriteLogEntry(options_.logDir, entries_[index], 3);
    AsRun.Start(options_.list, options_.group, entries_[index], lengths_.value(index));
    // Prepared (or its time set) first, so that whoever learns of the start also learns what
    // follows it.
    SchedulePrepare();
    emit EntryStarted(index, entries_[index]);
}

void RunSequencer::SetHeld(bool on) {
    held_ = on;
    Reprepare();
}

void RunSequencer::Prepare() {
    DropPrepared();
    if (!active_ || current_ < 0 || held_)
        return;
    Prepared p;
    // True when entry path could be queued; otherwise it goes to passed.
    auto tryQueue = [this, &p](int index, const QString& path, QList<Passed>* passed) {
        QString found;
        Problem problem = Check(path, &found);
        if (problem == Problem::None) {
            // A run's last file hands over to the next run's first at its end.
            if ((p.ticket = output_->Queue(found, passed == &p.passedHere)))
                return true;
            problem = Problem::CannotPlay;
        }
        *passed << Passed{index, path, problem};
        return false;
    };
    // Watched until the hand-over, also when nothing could be prepared: an entry may appear.
    auto prepared = [this](const Prepared& done) {
        prepared_ = done;
        Watch();
        emit NextChanged();
    };
    for (int i = current_ + 1; i < entries_.size(); ++i) {
        if (tryQueue(i, entries_[i], &p.passedHere)) {
            p.index = i;
            p.path = entries_[i];
            prepared(p);
            return;
        }
    }
    const QStringList following = FollowingEntries ? FollowingEntries() : QStringList();
    for (int i = 0; i < following.size(); ++i) {
        if (tryQueue(i, following[i], &p.passedNext)) {
            p.index = i;
            p.path = following[i];
            p.nextRun = true;
            prepared(p);
            return;
        }
    }
    prepared(p);
}

void RunSequencer::DropPrepared() {
    Unwatch();
    const bool had = prepared_.index >= 0;
    if (had)
        output_->DropQueued();
    prepared_ = {};
    if (had)
        emit NextChanged();
}

void RunSequencer::Watch() {
    QStringList paths;
    auto add = [&paths](const QString& path) { paths << path << QFileInfo(path).absolutePath(); };
    for (const Passed& p : std::as_const(prepared_.passedHere))
        add(p.path);
    for (const Passed& p : std::as_const(prepared_.passedNext))
        add(p.path);
    if (prepared_.index >= 0)
        add(prepared_.path);
    if (paths.isEmpty())
        return;
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { WatchedChanged(); });
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                [this] { WatchedChanged(); });
    }
    paths.removeDuplicates();
    for (const QString& path : std::as_const(paths)) {
        if (QFileInfo(path).isFile())
            watchedSizes_.insert(path, QFileInfo(path).size());
        if (QFileInfo::exists(path))
            watcher_->addPath(path);
    }
}

void RunSequencer::Unwatch() {
    settleTimer_.stop();
    watchedSizes_.clear();
    if (watcher_) {
        const QStringList all = watcher_->files() + watcher_->directories();
        if (!all.isEmpty())
            watcher_->removePaths(all);
    }
}

void RunSequencer::WatchedChanged() {
    settleTimer_.start();
}

void RunSequencer::Settled() {
    if (!active_ || current_ < 0)
        return;
    // A file still growing is waited for, as long as the playing file lasts.
    bool growing = false;
    for (auto it = watchedSizes_.begin(); it != watchedSizes_.end(); ++it) {
        const qint64 size = QFileInfo(it.key()).size();
        growing = growing || size != it.value();
        it.value() = size;
    }
    if (growing) {
        settleTimer_.start();
        return;
    }
    // The engine may have handed over already: then that is the file that airs, and what
    // follows it is prepared in its turn.
    CatchUp();
    if (prepared_.index >= 0 || !prepareTimer_.isActive())
        Prepare();
}

void RunSequencer::Record(const Passed& p) {
    const bool exists = p.problem == Problem::CannotPlay;
    if (!options_.autoCart || !recorded_.contains(p.path))
        AsRun.NotRead(options_.list, options_.group, p.path);
    if (!options_.autoCart) {
        // Carts keep no day log: every file that did not play goes to ERROR.LOG.
        WriteErrorLog(options_.logDir, p.path, exists);
        emit EntryDone(p.index);
        return;
    }
    if (!recorded_.contains(p.path)) {
        if (options_.dayLog)
            WriteLogEntry(options_.logDir, p.path, exists ? 6 : 4);
        else
            WriteErrorLog(options_.logDir, p.path, exists);
    }
    unplayableThisRun_ << p.path;
}

void RunSequencer::EndRun(bool stopped) {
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
