#pragma once
// The decisions of a run over a list of paths: which entry plays next, what is logged, when the
// next file is prepared and when a run hands over to the one that follows it. It moves on only
// when told of an event (a file's end, Skip, Stop), so nothing ever waits inside it; the window
// shows what it reports and forwards the operator's commands.
#include "asrun.h"

#include "analysiscache.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class DeckWorker;
class QThread;
class Voice;

// A file opened for a start off the deck's thread, handed to Start or Queue on it.
struct OpenedFile {
    OpenedFile();
    OpenedFile(OpenedFile&&) noexcept;
    OpenedFile& operator=(OpenedFile&&) noexcept;
    ~OpenedFile();
    QString path;                 // as spelt on disk
    bool ok = false;              // it can be played
    std::unique_ptr<Voice> voice; // the output's opened voice, if it uses one
    FileStamp stamp;              // the version opened, taken where it was opened
};

// What a run needs of the playback: the deck's two controls, or a fake in tests. Each start has a
// ticket (never 0), which the engine's events about it carry.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    // Opens path for Start or Queue. Called on the deck's worker thread: it reads files only and
    // touches no state of the output.
    virtual OpenedFile Open(const QString& path) const = 0;
    // Starts the opened file at once from startMs (its first sample heard is the one at
    // startMs); the start's ticket, 0 when it cannot be played.
    virtual quint64 Start(OpenedFile file, qint64 startMs) = 0;
    // Has the opened file begin at the sample after the playing file's last one; the ticket, 0
    // when it cannot be played. segue: the file is the next of the same run, which may begin
    // over the playing file's ending (with segue on; not across runs).
    virtual quint64 Queue(OpenedFile file, bool segue) = 0;
    // The queued file has begun already (the engine handed over; its event may be on its way).
    virtual bool QueuedBegan() const = 0;
    // Time left in the playing file, in ms.
    virtual qint64 RemainingMs() const = 0;
    // The queued file has begun (the one before it ended): it is the playing file now. Its
    // ticket, which may differ from the one Queue gave when it had nothing to follow then.
    virtual quint64 TakeQueued() = 0;
    virtual void DropQueued() = 0;
    // Silences whatever plays.
    virtual void Stop() = 0;
};

// The run's file watcher, on a thread of its own. What changed between a lookup and the start of
// the watch is no event of the watcher's: Missed tells it.
class RunWatcher : public QFileSystemWatcher {
    Q_OBJECT
public:
    // Watches paths, then looks at them again: Missed when they are no longer as the lookup saw
    // them (facts, as FactsOf gives them).
    void Watch(const QStringList& paths, const QList<QByteArray>& facts);
    // What tells one version of each path from another, also one replaced by rename with a file
    // of the same size: its inode, size and time of change; empty for nothing there.
    static QList<QByteArray> FactsOf(const QStringList& paths);
signals:
    void Missed();
};

class RunSequencer : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool autoCart = true; // the AutoCart list: day log, unplayable files recorded once
        bool dayLog = false;  // the day log is kept (AutoCart runs only)
        QString logDir;
        QString list;  // as the as-run log names it: "autocart", "cart1".."cart3"
        int group = 0; // the AutoCart group; 0 for a cart
        // The next file is looked up and opened no earlier than this before its slot, so that
        // a file delivered or replaced late is the one that airs.
        qint64 prepareLeadMs = 10000;
    };

    // measureMs gives an entry's measured length, for the time left in the list; it reads the
    // file, and runs on the worker when there is one.
    RunSequencer(RunOutput* output, std::function<qint64(const QString&)> measureMs,
                 QObject* parent = nullptr);
    ~RunSequencer() override;

    // The sizes of paths (asked off the window's thread): kNotAFile for a directory, kMissing
    // for nothing there.
    static constexpr qint64 kNotAFile = -2, kMissing = -1;
    static QList<qint64> SizesOf(const QStringList& paths);

    // The thread that does the run's file work (lookups, opens, lengths, log writes); without
    // one it is done at once on the caller's thread. Answers that come back after a command
    // changed what they were for (Stop, Skip, a list edit, a new preparation) are dropped.
    void SetWorker(DeckWorker* worker) { worker_ = worker; }
    // The length an entry plays for, from its measured length (its cue points); on this thread.
    // stamp: the version measured, so that nothing asks the disk again here.
    std::function<qint64(const QString& path, const FileStamp& stamp, qint64 measuredMs)>
        PlayedLength;

    // Entries of the run that will follow this one when it ends as usual (AutoSequence), so
    // that its first file can be prepared while the last one of this run plays. Empty when no
    // run follows. Asked on this thread, it gives the reader of the entries, which runs with
    // the lookups (on the worker when there is one): the next group is read from its file
    // there.
    std::function<std::function<QStringList()>()> FollowingEntries;
    // How much sooner than at its end entry path hands over to entry next (a segue); 0 when the
    // one follows the other at its end. Unset: never sooner.
    // The stamps are those the entries were measured at (size -1: not measured).
    std::function<qint64(const QString& path, const FileStamp& stamp, const QString& next,
                         const FileStamp& nextStamp)>
        SegueSoonerMs;

    // Starts a run at entry first; the first file that plays starts at firstStartMs.
    void Begin(const Options& options, const QStringList& entries, int first, qint64 firstStartMs);
    // The playing file has played to its end.
    void FileEnded();
    // The engine's events, each about the start of its ticket; those of a start that no longer
    // sounds are passed over. Ended of the playing file is FileEnded; Began of the file queued
    // to follow it is the hand-over, also when the end of the one before has not arrived yet.
    void Ended(quint64 ticket);
    void Began(quint64 ticket);
    // The playing file could not be read on: recorded; it ends where its readable part ends.
    void ReadFailed(quint64 ticket, const QString& reason);
    // Before a command acts: when the engine has handed over to the queued file already, the
    // hand-over is taken first, so that the command acts on what sounds.
    void CatchUp();
    // While held (a WAV seek, the file stopped for a second) nothing is prepared; let go, the
    // next file is prepared again.
    void SetHeld(bool on);
    // The playing file was started again (a WAV seek): its new ticket.
    void Restarted(quint64 ticket) { ticket_ = ticket; }
    // The operator skipped the playing file (already silenced).
    void Skip();
    // The operator stopped the run (the files already silenced).
    void Stop();
    // Pause, resume or a seek: what was prepared is dropped and prepared again.
    void Reprepare();
    // A new lead for the preparations from now on (the next Reprepare or file start).
    void SetPrepareLeadMs(qint64 ms) { options_.prepareLeadMs = ms; }
    // The list changed during the run (list editor): totals and preparation follow it.
    void SetEntries(const QStringList& entries);
    // The next run of a chain starts afresh: files recorded as unplayable may be recorded again.
    void ForgetUnplayable() { recorded_.clear(); }
    // Told while the run ends (RunEnded): the run that follows is on its way, its list still
    // being read. A file that began for it keeps playing until Begin takes it or DropCarried.
    void AwaitRun() { awaitingRun_ = true; }
    // No run follows after all: a file that began for it stops.
    void DropCarried();

    // The as-run log of the files this sequencer starts, written into the run's log directory.
    AsRunRecorder AsRun;

    bool Active() const { return active_; }
    // The run's first file (or the one after a skip) is being looked up and opened.
    bool Starting() const { return starting_; }
    // A file of the following run plays already; it is taken by the next Begin.
    bool Carrying() const { return carried_.index >= 0; }
    int Current() const { return current_; }
    // Path of the file prepared to follow the playing one; before it is prepared, the entry
    // after the playing one; empty when none.
    QString NextPath() const;
    // The next file is prepared (or was dropped): NextPath may have changed.
    Q_SIGNAL void NextChanged();
    // Measured time of the playing entry and all after it, in ms, each to where the next one
    // takes over. An entry not measured yet counts 0 until its length arrives (TotalsChanged).
    qint64 TotalRemainingMs() const;
    Q_SIGNAL void TotalsChanged();
    // How much sooner than at its end the playing entry hands over to the next (a segue).
    qint64 PlayingSoonerMs() const { return sooner_.value(current_); }

signals:
    // The run has come to entry index: it is selected in the lists.
    void EntrySelected(int index);
    // Entry index plays now.
    void EntryStarted(int index, const QString& path);
    // Entry index was played through, skipped, or refused as unplayable (carts).
    void EntryDone(int index);
    // The run is over: played tells whether any file played, stopped whether Stop ended it.
    void RunEnded(bool played, bool stopped);

private:
    enum class Problem { None, Missing, CannotPlay };
    struct Passed {
        int index;
        QString path;
        Problem problem;
    };
    // A file opened ahead, and the entries passed over on the way to it.
    struct Prepared {
        int index = -1; // -1: nothing queued
        quint64 ticket = 0;
        QString path;
        bool nextRun = false; // index is in the following run's list
        QList<Passed> passedHere, passedNext;
    };

    // What a lookup on the worker found: the first entry that opened (index -1: none) and the
    // entries passed over on the way, of this run's list and then of the following one.
    struct Found {
        int index = -1;
        bool nextRun = false;
        QString entry;
        OpenedFile file;
        qint64 lengthMs = -1; // the opened file measured with it (-1: not measured)
        QList<Passed> passedHere, passedNext;
    };
    // Looks the entries up from hereFrom on, then those of following from nextFrom on, and
    // opens the first one found. Runs on the worker.
    // Measures an entry found (by the name found on disk) with its lookup; -1 when it is not
    // measured there.
    using LookupMeasure = std::function<qint64(const QString& entry, const QString& found)>;
    static Found Look(const RunOutput* output, const QStringList& here, int hereFrom,
                      const std::function<QStringList()>& readFollowing, int nextFrom,
                      const LookupMeasure& measure = {});
    // Measures, with a lookup, the file found when it was never measured.
    LookupMeasure MeasureNew() const;
    // Takes the length measured with a lookup, so that the file's start knows it.
    void TakeLength(const Found& f);
    // Runs job on the worker (at once without one) and done with its result on this thread. An
    // urgent job (a lookup the run waits for) goes before the lengths and writes still queued.
    template <class T>
    void Ask(std::function<T()> job, std::function<void(T&)> done, bool urgent = false);
    // A log or status write, in order with the others.
    void Write(std::function<void()> job);
    // Answers asked for before this are no longer wanted.
    void Cancel();
    void PlayFrom(int index, qint64 startMs);
    void PrepareFrom(int hereFrom, int nextFrom, const QList<Passed>& passedHere,
                     const QList<Passed>& passedNext);
    // Measures the entries not measured yet (or changed since) and updates the totals.
    void Measure();
    void UpdateLengths();
    // Prepares the next file now, or arms the timer that does so prepareLeadMs before its slot.
    void SchedulePrepare();
    void Prepare();
    void DropPrepared();
    // Watches the prepared file and the places of the entries up to it until the hand-over: a
    // file that appears, is replaced or rewritten is prepared again once its size holds still.
    void Watch();
    void Unwatch();
    void WatchedChanged();
    void Settled();
    void Record(const Passed& p);
    void Started(int index);
    void EndRun(bool stopped);

    RunOutput* output_;
    DeckWorker* worker_ = nullptr;
    std::function<qint64(const QString&)> measure_;
    // Measured lengths by path, with the size and time of change they were measured at.
    struct Measured {
        qint64 size = -1, modified = 0, ms = -1; // ms -1: not measured
    };
    QHash<QString, Measured> measured_;
    quint64 generation_ = 0; // counts Cancel
    bool starting_ = false;
    int startFrom_ = 0;
    qint64 startMs_ = 0;
    Options options_;
    QStringList entries_;
    QList<qint64> lengths_;
    QList<qint64> sooner_; // of each entry, as SegueSoonerMs tells it
    bool active_ = false;
    bool played_ = false;
    int current_ = -1;
    quint64 ticket_ = 0; // the playing file's start
    bool held_ = false;
    QTimer prepareTimer_;
    // The watcher lives on a thread of its own: adding a path stats it, which a slow share
    // holds.
    QThread* watchThread_ = nullptr;
    RunWatcher* watcher_ = nullptr;
    QTimer settleTimer_;
    QHash<QString, qint64> watchedSizes_; // watched files and their sizes when last seen
    Prepared prepared_;
    Prepared carried_;
    bool awaitingRun_ = false;
    bool carriedEnded_ = false; // the carried file played to its end before its run began
    QStringList unplayableThisRun_;
    // Files recorded as not played by the runs since the last run that played something, so
    // that a chain meeting them again and again records them once.
    QSet<QString> recorded_;
};
