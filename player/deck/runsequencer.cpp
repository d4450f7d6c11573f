/*
 * Carries a run over a list of paths from event to event: a file's end, a skip or a stop moves
 * current_ on, and the entry after it is either already queued in the output or looked up and
 * started by PlayFrom. File work goes through Ask and Write to the worker, and its answers return
 * later as callbacks. Callbacks for lookups and preparations compare the generation_ they were
 * asked under with the present one, and a mismatch drops the answer. Once a file plays, Started
 * arranges the preparation of its follower, which PrepareFrom queues and Watch guards against
 * changes on disk. When the follower belongs to the next run, it is kept in carried_ across EndRun
 * until Begin takes it or DropCarried silences it.
 */
#include "runsequencer.h"

#include "deckworker.h"
#include "playlog.h"
#include "voice.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <limits>
#include <sys/stat.h>
#include <utility>

// Defined here, where voice.h is included: the unique_ptr member needs the complete Voice type to
// destroy it, and the header only declares it.
OpenedFile::OpenedFile() = default;
OpenedFile::OpenedFile(OpenedFile&&) noexcept = default;
OpenedFile& OpenedFile::operator=(OpenedFile&&) noexcept = default;
OpenedFile::~OpenedFile() = default;

RunSequencer::RunSequencer(RunOutput* output, std::function<qint64(const QString&)> measureMs,
                           QObject* parent)
    : QObject(parent), output_(output), measure_(std::move(measureMs)) {
    prepareTimer_.setSingleShot(true);
    connect(&prepareTimer_, &QTimer::timeout, this, [this] { Prepare(); });
    // A file being written changes again within this time; one that holds still is complete.
    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(250);
    connect(&settleTimer_, &QTimer::timeout, this, [this] { Settled(); });
    // As-run writes take the same path as the day log's, so both keep the order in which the run
    // made them.
    AsRun.defer = [this](std::function<void()> write) { Write(std::move(write)); };
}

RunSequencer::~RunSequencer() {
    if (!watchThread_)
        return;
    // watchThread_ is a child of this object, and destroying a QThread that still runs aborts the
    // program. A thread that does not finish in time is therefore detached from its parent rather
    // than deleted with it.
    watchThread_->quit();
    // A watcher held in a stat by a hung share is left to the end of the process: the program
    // must still be able to close.
    if (!watchThread_->wait(2000))
        watchThread_->setParent(nullptr);
}

// Without a worker, done has run before Ask returns. Callers must therefore set the state their
// callback relies on before they ask, and must not count on anything they do afterwards coming
// first.
template <class T>
void RunSequencer::Ask(std::function<T()> job, std::function<void(T&)> done, bool urgent) {
    if (!worker_) {
        T result = job();
        done(result);
        return;
    }
    worker_->Ask<T>(std::move(job), this, std::move(done), urgent);
}

void RunSequencer::Write(std::function<void()> job) {
    if (worker_)
        worker_->Post(std::move(job));
    else
        job();
}

// A callback compares the generation it captured with the present one, so raising the count is
// enough to disown answers still on their way. The job itself still runs on the worker. A start
// under way is given up too, hence starting_.
void RunSequencer::Cancel() {
    ++generation_;
    starting_ = false;
}

// The prepared path can differ from the entry after the playing one: entries that could not be
// opened are passed over, and the file may come from the following run.
QString RunSequencer::NextPath() const {
    if (prepared_.index >= 0)
        return prepared_.path;
    return active_ && current_ >= 0 ? entries_.value(current_ + 1) : QString();
}

void RunSequencer::Begin(const Options& options, const QStringList& entries, int first,
                         qint64 firstStartMs) {
    // Also cancels a start still being looked up and clears starting_. With current_ at -1 as
    // well, the SetEntries below neither restarts an old lookup nor prepares anything.
    DropPrepared();
    awaitingRun_ = false;
    options_ = options;
    AsRun.logDir = options.logDir;
    active_ = true;
    played_ = false;
    current_ = -1;
    unplayableThisRun_.clear();
    SetEntries(entries);
    if (options_.dayLog)
        Write([dir = options_.logDir] { WriteLogEntry(dir, QString(), 1); });

    if (carried_.index >= 0) {
        // The first file of this run began as the last one of the run before ended. It is
        // taken when the list is the one it was prepared from; otherwise the list decides.
        const Prepared carried = std::exchange(carried_, {});
        auto holds = [this](int index, const QString& path) {
            return index < entries_.size() && entries_[index] == path;
        };
        // The entries passed over must match as well as the file itself. If entry 0 was missing
        // and entry 1 began, the new list must hold the same two paths at 0 and 1; what comes
        // after them may differ.
        bool same = first == 0 && holds(carried.index, carried.path);
        for (const Passed& p : carried.passedNext)
            same = same && holds(p.index, p.path);
        if (same) {
            for (const Passed& p : carried.passedNext) {
                emit EntrySelected(p.index);
                Record(p);
            }
            emit EntrySelected(carried.index);
            // Started sets current_, without which FileEnded would return at once and an end that
            // came early would be lost.
            ticket_ = carried.ticket;
            Started(carried.index);
            // Its end came while the run's list was being read.
            if (std::exchange(carriedEnded_, false))
                FileEnded();
            return;
        }
        output_->Stop();
    }
    carriedEnded_ = false;
    PlayFrom(first, firstStartMs);
}

// current_ is cleared before EntryDone goes out, so a Reprepare made by a listener does nothing
// while no file counts as playing.
void RunSequencer::FileEnded() {
    if (!active_ || current_ < 0)
        return;
    const int done = current_;
    current_ = -1;
    AsRun.End(AsRunEnd::Played);
    emit EntryDone(done);
    // Nothing was queued, perhaps because no entry could be opened. What that preparation passed
    // over is forgotten unrecorded, since PlayFrom looks at the same entries again: one that has
    // appeared meanwhile plays, and the others are recorded once.
    if (prepared_.index < 0) {
        prepared_ = {};
        PlayFrom(done + 1, 0);
        return;
    }
    // The prepared file is already sounding: only the bookkeeping follows it.
    const Prepared next = std::exchange(prepared_, {});
    // prepared_ was emptied by the exchange, so the DropPrepared reached through Started or EndRun
    // finds nothing queued and leaves the file that has just begun alone.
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

// The second case is a carried file that ends between two runs. No run is active to move on, so
// the end is noted and Begin acts on it once it has taken the file. Either ticket is accepted
// because TakeQueued may give another than Queue did.
void RunSequencer::Ended(quint64 ticket) {
    if (active_ && current_ >= 0 && ticket == ticket_)
        FileEnded();
    else if (!active_ && carried_.index >= 0 && (ticket == carried_.ticket || ticket == ticket_))
        carriedEnded_ = true;
}

// The hand-over replaces ticket_ and empties prepared_, so when the end of the file before arrives
// late, its ticket no longer matches and the run does not move on twice.
void RunSequencer::Began(quint64 ticket) {
    if (active_ && current_ >= 0 && prepared_.index >= 0 && ticket == prepared_.ticket)
        FileEnded();
}

void RunSequencer::CatchUp() {
    if (active_ && current_ >= 0 && prepared_.index >= 0 && output_->QueuedBegan())
        FileEnded();
}

// current_ stays as it is: the run moves on only when the end of the readable part is reported.
// The text is put together here because the entry must be named before the write is deferred.
void RunSequencer::ReadFailed(quint64 ticket, const QString& reason) {
    if (!active_ || current_ < 0 || ticket != ticket_)
        return;
    // The file was logged as played when it began; the log says where it stopped short.
    const QString text = "'" + entries_.value(current_) + "' could not be read (" + reason + ")";
    Write([dir = options_.logDir, dayLog = options_.dayLog, text] {
        if (dayLog)
            WriteAudioNotice(dir, text);
        WriteErrorLogMessage(dir, "Error Playing file " + text);
    });
    // Its as-run record ends here; the end that follows has nothing left to record.
    AsRun.End(AsRunEnd::NotRead);
}

void RunSequencer::Skip() {
    if (!active_ || current_ < 0)
        return;
    // The queued file goes first, so that it cannot follow on its own; PlayFrom then looks the
    // next entry up afresh.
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

// While a start is being looked up current_ is -1, so a pause or seek in that time does not get as
// far as DropPrepared, whose Cancel would throw the start's answer away.
void RunSequencer::Reprepare() {
    if (active_ && current_ >= 0)
        SchedulePrepare();
}

void RunSequencer::SchedulePrepare() {
    DropPrepared();
    prepareTimer_.stop();
    if (!active_ || current_ < 0 || held_)
        return;
    // The slot is where the next file takes over, not where the playing one ends. With 180000 ms
    // left, a segue 3000 ms sooner and a lead of 10000 ms, the timer runs for 167000 ms. A result
    // of zero or less means the lead has begun already.
    const qint64 early = output_->RemainingMs() - PlayingSoonerMs() - options_.prepareLeadMs;
    if (early <= 0)
        Prepare();
    else
        prepareTimer_.start(int(qMin<qint64>(early, std::numeric_limits<int>::max())));
}

// current_ is kept as a position, so it now points into the new list. Lengths come first because
// the preparation's time depends on sooner_.
void RunSequencer::SetEntries(const QStringList& entries) {
    entries_ = entries;
    UpdateLengths();
    Measure();
    // A start under way looks the new list up instead.
    if (starting_)
        PlayFrom(startFrom_, startMs_);
    else
        Reprepare();
}

void RunSequencer::UpdateLengths() {
    // From the stamps taken where the entries were measured: nothing here asks the disk.
    const auto stampOf = [this](const QString& e) {
        const auto it = measured_.constFind(e);
        return it == measured_.cend() ? FileStamp() : FileStamp{it->size, it->modified};
    };
    // lengths_ and sooner_ are rebuilt together with one value for each entry, so an index into
    // entries_ fits both. The last entry has no successor here and hands over at its end.
    lengths_.clear();
    for (const QString& e : std::as_const(entries_)) {
        const auto it = measured_.constFind(e);
        const qint64 ms = it == measured_.cend() ? 0
                          : PlayedLength         ? PlayedLength(e, stampOf(e), it->ms)
                                                 : it->ms;
        lengths_ << qMax<qint64>(0, ms);
    }
    sooner_.clear();
    for (int i = 0; i < entries_.size(); ++i)
        sooner_ << (SegueSoonerMs && i + 1 < entries_.size()
                        ? SegueSoonerMs(entries_[i], stampOf(entries_[i]), entries_[i + 1],
                                        stampOf(entries_[i + 1]))
                        : 0);
}

// The job gets copies of the function and the table, since it may run on the worker while
// measured_ changes here. A measured length is at least 0, which leaves -1 free to mean that
// nothing was measured.
RunSequencer::LookupMeasure RunSequencer::MeasureNew() const {
    if (!measure_)
        return {};
    // Entries measured before are left to Measure, which sees whether they changed.
    return [measure = measure_, known = measured_](const QString& entry, const QString& found) {
        return known.contains(entry) ? qint64(-1) : qMax<qint64>(0, measure(found));
    };
}

void RunSequencer::TakeLength(const Found& f) {
    if (f.index < 0 || f.lengthMs < 0)
        return;
    // Stored under the entry as the list spells it, not the name found on disk, because
    // UpdateLengths looks it up that way.
    measured_.insert(f.entry, {f.file.stamp.size, f.file.stamp.modified, f.lengthMs});
    UpdateLengths();
    emit TotalsChanged();
}

void RunSequencer::Measure() {
    if (!measure_)
        return;
    // The set has a path that is listed several times measured once.
    const QSet<QString> paths(entries_.cbegin(), entries_.cend());
    // One file at a time, so that a lookup the run waits for goes in between; only files new or
    // changed since they were measured are read again.
    for (const QString& path : paths) {
        const auto known = measured_.constFind(path);
        const Measured before = known == measured_.cend() ? Measured() : *known;
        Ask<Measured>(
            [measure = measure_, path, before] {
                const QFileInfo info(path);
                Measured m{info.exists() ? info.size() : -1,
                           info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0, -1};
                // The test on ms matters for a missing file: its size of -1 and time of 0 equal
                // those of an entry never measured. The first pass stores a length for it, and
                // later passes then find it unchanged.
                if (before.size == m.size && before.modified == m.modified && before.ms >= 0)
                    return Measured{};
                m.ms = qMax<qint64>(0, measure(path));
                return m;
            },
            [this, path](Measured& m) {
                if (m.ms < 0)
                    return; // unchanged
                measured_.insert(path, m);
                UpdateLengths();
                emit TotalsChanged();
            });
    }
}

// The playing entry counts in full, whatever has been played of it. Lengths of 60000 and 30000
// with a hand-over 2000 sooner give 88000. Before a file plays, the sum starts at entry 0.
qint64 RunSequencer::TotalRemainingMs() const {
    qint64 sum = 0;
    for (int i = qMax(current_, 0); i < lengths_.size(); ++i)
        sum += lengths_[i] - sooner_.value(i);
    return sum;
}

// Static, and given copies of the lists, so that it can run on the worker without touching the
// sequencer. With entry 0 missing and entry 1 opened, it returns index 1 and entry 0 in
// passedHere. When nextRun is set, index counts in the following list.
RunSequencer::Found RunSequencer::Look(const RunOutput* output, const QStringList& here,
                                       int hereFrom,
                                       const std::function<QStringList()>& readFollowing,
                                       int nextFrom, const LookupMeasure& measure) {
    Found f;
    auto tryOpen = [&](int index, const QString& path, QList<Passed>* passed) {
        QString found;
        // A lookup that fails counts as a missing file; the day log line is written by Record.
        if (!CheckPlayFile(path, false, QString(), &found)) {
            *passed << Passed{index, path, Problem::Missing};
            return false;
        }
        OpenedFile file = output->Open(found);
        if (!file.ok) {
            *passed << Passed{index, path, Problem::CannotPlay};
            return false;
        }
        // Taken before the length is measured: if the file changes during the measuring, the
        // stored stamp is the older one and a later Measure reads the file again.
        file.stamp = AnalysisCache::StampOf(found);
        f.index = index;
        f.entry = path;
        if (measure)
            f.lengthMs = measure(path, found);
        f.file = std::move(file);
        return true;
    };
    for (int i = qMax(hereFrom, 0); i < here.size(); ++i)
        if (tryOpen(i, here[i], &f.passedHere))
            return f;
    // The following run's list is read only when nothing of this one could be opened.
    const QStringList following = readFollowing ? readFollowing() : QStringList();
    for (int i = qMax(nextFrom, 0); i < following.size(); ++i)
        if (tryOpen(i, following[i], &f.passedNext)) {
            f.nextRun = true;
            return f;
        }
    return f;
}

void RunSequencer::PlayFrom(int index, qint64 startMs) {
    // Must come before generation_ is copied below, or this start's own answer would be dropped.
    Cancel();
    // Past the list's end there is nothing to look up: the run ends here and now.
    if (index >= entries_.size()) {
        EndRun(false);
        return;
    }
    starting_ = true;
    startFrom_ = index;
    startMs_ = startMs;
    const quint64 asked = generation_;
    Ask<Found>([output = output_, entries = entries_, index,
                measure = MeasureNew()] { return Look(output, entries, index, {}, 0, measure); },
               [this, asked, startMs](Found& f) {
                   if (asked != generation_)
                       return;
                   starting_ = false;
                   // Comes before Started, which passes the entry's length to the as-run log.
                   TakeLength(f);
                   for (const Passed& p : std::as_const(f.passedHere)) {
                       emit EntrySelected(p.index);
                       Record(p);
                   }
                   if (f.index < 0) {
                       EndRun(false);
                       return;
                   }
                   emit EntrySelected(f.index);
                   if (const quint64 ticket = output_->Start(std::move(f.file), startMs)) {
                       ticket_ = ticket;
                       Started(f.index);
                       return;
                   }
                   // The file opened but the output refused it. It is recorded like one that would
                   // not open, and the search goes on behind it with the same startMs, which
                   // belongs to the first file that plays.
                   Record({f.index, f.entry, Problem::CannotPlay});
                   PlayFrom(f.index + 1, startMs);
               },
               true);
}

void RunSequencer::Started(int index) {
    current_ = index;
    played_ = true;
    if (options_.dayLog)
        Write([dir = options_.logDir, path = entries_[index]] { WriteLogEntry(dir, path, 3); });
    AsRun.Start(options_.list, options_.group, entries_[index], lengths_.value(index));
    // Prepared (or its time set) first, so that whoever learns of the start also learns what
    // follows it.
    SchedulePrepare();
    emit EntryStarted(index, entries_[index]);
}

// Both directions drop what was prepared: SchedulePrepare stops short while held, and arms the
// preparation again once let go.
void RunSequencer::SetHeld(bool on) {
    held_ = on;
    Reprepare();
}

void RunSequencer::Prepare() {
    DropPrepared();
    if (!active_ || current_ < 0 || held_)
        return;
    PrepareFrom(current_ + 1, 0, {}, {});
}

// Repeats itself after a refusal by the output, carrying along the entries passed over so far.
// They are not recorded here but at the hand-over, since a later preparation may find them
// playable. The generation stays the same through the repeats, so one Cancel ends the whole chain.
void RunSequencer::PrepareFrom(int hereFrom, int nextFrom, const QList<Passed>& passedHere,
                               const QList<Passed>& passedNext) {
    const quint64 asked = generation_;
    const std::function<QStringList()> following =
        FollowingEntries ? FollowingEntries() : std::function<QStringList()>();
    Ask<Found>(
        [output = output_, entries = entries_, hereFrom, following, nextFrom,
         measure = MeasureNew()] {
            return Look(output, entries, hereFrom, following, nextFrom, measure);
        },
        [this, asked, passedHere, passedNext](Found& f) {
            if (asked != generation_ || !active_ || current_ < 0)
                return;
            // A file of the following run has no place in this run's lengths.
            if (!f.nextRun)
                TakeLength(f);
            Prepared p;
            p.passedHere = passedHere + f.passedHere;
            p.passedNext = passedNext + f.passedNext;
            if (f.index >= 0) {
                if ((p.ticket = output_->Queue(std::move(f.file), !f.nextRun))) {
                    p.index = f.index;
                    p.path = f.entry;
                    p.nextRun = f.nextRun;
                } else {
                    // Opened, yet refused: passed over like a file that cannot be played.
                    (f.nextRun ? p.passedNext : p.passedHere)
                        << Passed{f.index, f.entry, Problem::CannotPlay};
                    // A refusal in the following list resumes there only: with 5 entries here and
                    // its entry 0 refused, the call is PrepareFrom(5, 1), and 5 is past the end of
                    // this list.
                    PrepareFrom(f.nextRun ? int(entries_.size()) : f.index + 1,
                                f.nextRun ? f.index + 1 : 0, p.passedHere, p.passedNext);
                    return;
                }
            }
            // Watched until the hand-over, also when nothing could be prepared: an entry may
            // appear.
            prepared_ = p;
            Watch();
            emit NextChanged();
        },
        true);
}

// Its Cancel also disowns a start being looked up, so a caller that wants the run to go on must
// call PlayFrom afterwards. prepared_ is emptied before NextChanged, so that listeners asking
// NextPath do not get the dropped file.
void RunSequencer::DropPrepared() {
    Cancel();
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
    // The directory is watched too, because a file that does not exist yet cannot be: its
    // appearance shows only as a change of its directory.
    auto add = [&paths](const QString& path) { paths << path << QFileInfo(path).absolutePath(); };
    for (const Passed& p : std::as_const(prepared_.passedHere))
        add(p.path);
    for (const Passed& p : std::as_const(prepared_.passedNext))
        add(p.path);
    if (prepared_.index >= 0)
        add(prepared_.path);
    if (paths.isEmpty())
        return;
    paths.removeDuplicates();
    // What is there is asked on the worker, where a slow share holds no window.
    const quint64 asked = generation_;
    using Seen = std::pair<QList<qint64>, QList<QByteArray>>;
    Ask<Seen>([paths] { return Seen(SizesOf(paths), RunWatcher::FactsOf(paths)); },
              [this, asked, paths](Seen& seen) {
                  if (asked != generation_)
                      return;
                  const QList<qint64>& sizes = seen.first;
                  if (!watcher_) {
                      watchThread_ = new QThread(this);
                      watcher_ = new RunWatcher;
                      watcher_->moveToThread(watchThread_);
                      connect(watchThread_, &QThread::finished, watcher_, &QObject::deleteLater);
                      // With this object as context, the slots run on its thread although the
                      // watcher signals from its own.
                      connect(watcher_, &QFileSystemWatcher::fileChanged, this,
                              [this] { WatchedChanged(); });
                      connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                              [this] { WatchedChanged(); });
                      connect(watcher_, &RunWatcher::Missed, this, [this] { WatchedChanged(); });
                      watchThread_->start();
                  }
                  // Directories and missing paths have negative sizes and are left out, so Settled
                  // compares only files that were there.
                  for (int i = 0; i < paths.size(); ++i)
                      if (sizes[i] >= 0)
                          watchedSizes_.insert(paths[i], sizes[i]);
                  QMetaObject::invokeMethod(watcher_, [w = watcher_, paths, facts = seen.second] {
                      w->Watch(paths, facts);
                  });
              });
}

// The order closes the gap between lookup and watch: a change before addPaths shows in the second
// reading of the facts, and one after it reaches the watcher. Reading first would leave a moment
// that neither covers.
void RunWatcher::Watch(const QStringList& paths, const QList<QByteArray>& facts) {
    QStringList there;
    for (int i = 0; i < paths.size(); ++i)
        if (!facts.value(i).isEmpty())
            there << paths[i];
    if (!there.isEmpty())
        addPaths(there);
    if (FactsOf(paths) != facts)
        emit Missed();
}

QList<QByteArray> RunWatcher::FactsOf(const QStringList& paths) {
    QList<QByteArray> facts;
    for (const QString& path : paths) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            facts << QByteArray();
            continue;
        }
        // Gives text such as 812:4096:50.7. It is only compared for equality, so the nanoseconds
        // need no padding.
        facts << QByteArray::number(qulonglong(st.st_ino)) + ':' +
                     QByteArray::number(qlonglong(st.st_size)) + ':' +
                     QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                     QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
    }
    return facts;
}

QList<qint64> RunSequencer::SizesOf(const QStringList& paths) {
    QList<qint64> sizes;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        sizes << (info.isFile() ? info.size() : info.exists() ? kNotAFile : kMissing);
    }
    return sizes;
}

// Calls to the watcher are queued on its thread in order, so a Watch posted earlier is carried out
// first and then undone here. Its path lists are read on that thread as well.
void RunSequencer::Unwatch() {
    settleTimer_.stop();
    watchedSizes_.clear();
    if (watcher_)
        QMetaObject::invokeMethod(watcher_, [w = watcher_] {
            const QStringList all = w->files() + w->directories();
            if (!all.isEmpty())
                w->removePaths(all);
        });
}

void RunSequencer::WatchedChanged() {
    // Each change starts the 250 ms again, so changes at 0, 100 and 300 ms lead to one Settled at
    // 550 ms.
    settleTimer_.start();
}

void RunSequencer::Settled() {
    if (!active_ || current_ < 0)
        return;
    // A file still growing is waited for, as long as the playing file lasts. Its size is
    // asked on the worker.
    const QStringList paths = watchedSizes_.keys();
    const quint64 asked = generation_;
    Ask<QList<qint64>>([paths] { return SizesOf(paths); },
                       [this, asked, paths](QList<qint64>& sizes) {
                           if (asked != generation_ || !active_ || current_ < 0)
                               return;
                           bool growing = false;
                           for (int i = 0; i < paths.size(); ++i) {
                               // A file that has vanished counts as size 0. One last seen at 5000
                               // differs once and is waited for; at the next look 0 equals 0 and
                               // the preparation is made again without it.
                               const qint64 size = qMax<qint64>(sizes[i], 0);
                               growing = growing || size != watchedSizes_.value(paths[i]);
                               watchedSizes_.insert(paths[i], size);
                           }
                           if (growing) {
                               settleTimer_.start();
                               return;
                           }
                           // The engine may have handed over already: then that is the file
                           // that airs, and what follows it is prepared in its turn.
                           CatchUp();
                           // With nothing prepared and the timer still running, the lookup is yet
                           // to come and will see the change by itself.
                           if (prepared_.index >= 0 || !prepareTimer_.isActive())
                               Prepare();
                       });
}

// An AutoCart path is checked against recorded_ but not added until EndRun, so a path listed twice
// in one run is recorded both times, and the next run of the chain is silent about it.
void RunSequencer::Record(const Passed& p) {
    const bool exists = p.problem == Problem::CannotPlay;
    if (!options_.autoCart || !recorded_.contains(p.path))
        AsRun.NotRead(options_.list, options_.group, p.path);
    const QString dir = options_.logDir;
    if (!options_.autoCart) {
        // Carts keep no day log: every file that did not play goes to ERROR.LOG.
        Write([dir, path = p.path, exists] { WriteErrorLog(dir, path, exists); });
        emit EntryDone(p.index);
        return;
    }
    if (!recorded_.contains(p.path)) {
        Write([dir, dayLog = options_.dayLog, path = p.path, exists] {
            if (dayLog)
                WriteLogEntry(dir, path, exists ? 6 : 4);
            else
                WriteErrorLog(dir, path, exists);
        });
    }
    unplayableThisRun_ << p.path;
}

void RunSequencer::EndRun(bool stopped) {
    // Cleared first, so that listeners to NextChanged see no next path, and engine events arriving
    // from here on are not taken for this run's.
    active_ = false;
    current_ = -1;
    DropPrepared();
    // If X is missing in runs 1 and 2 and neither plays anything, only run 1 records it. Once run
    // 3 plays a file the set is emptied, and run 4 records X again.
    if (played_)
        recorded_.clear();
    else
        for (const QString& path : std::as_const(unplayableThisRun_))
            recorded_.insert(path);
    unplayableThisRun_.clear();
    if (options_.dayLog)
        Write([dir = options_.logDir] { WriteLogEntry(dir, QString(), 2); });
    // Emitted after the day log's closing entry, so that a run begun by a listener writes its
    // opening entry behind it.
    emit RunEnded(played_, stopped);
    // No run took the file that began for it: it must not play on its own.
    if (!awaitingRun_)
        DropCarried();
}

void RunSequencer::DropCarried() {
    awaitingRun_ = false;
    // A Begin made during RunEnded has already taken the file or stopped it; with a run active,
    // stopping the output here would silence that run.
    if (carried_.index >= 0 && !active_) {
        carried_ = {};
        carriedEnded_ = false;
        output_->Stop();
    }
}
