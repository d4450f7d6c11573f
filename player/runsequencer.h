#pragma once
// The decisions of a run over a list of paths: which entry plays next, what is logged, when the
// next file is prepared and when a run hands over to the one that follows it. It moves on only
// when told of an event (a file's end, Skip, Stop), so nothing ever waits inside it; the window
// shows what it reports and forwards the operator's commands.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// What a run needs of the playback: the window's two controls, or a fake in tests.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    // Starts path at once from startMs; false when it cannot be played.
    virtual bool Start(const QString& path, qint64 startMs) = 0;
    // Opens path ahead and has it begin at the sample after the playing file's last one; false
    // when it cannot be played.
    virtual bool Queue(const QString& path) = 0;
    // The queued file has begun (the one before it ended): it is the playing file now.
    virtual void TakeQueued() = 0;
    virtual void DropQueued() = 0;
    // Silences whatever plays.
    virtual void Stop() = 0;
};

class RunSequencer : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool autoCart = true; // the AutoCart list: day log, unplayable files recorded once
        bool dayLog = false;  // the day log is kept (AutoCart runs only)
        QString logDir;
    };

    // measureMs gives an entry's measured length, for the time left in the list.
    RunSequencer(RunOutput* output, std::function<qint64(const QString&)> measureMs,
                 QObject* parent = nullptr);

    // Entries of the run that will follow this one when it ends as usual (AutoSequence), so
    // that its first file can be prepared while the last one of this run plays. Empty when no
    // run follows.
    std::function<QStringList()> FollowingEntries;

    // Starts a run at entry first; the first file that plays starts at firstStartMs.
    void Begin(const Options& options, const QStringList& entries, int first, qint64 firstStartMs);
    // The playing file has played to its end.
    void FileEnded();
    // A file of the run could not be read to its end (it ends where the readable part ends).
    void FileReadFailed(const QString& path, const QString& reason);
    // The operator skipped the playing file (already silenced).
    void Skip();
    // The operator stopped the run (the files already silenced).
    void Stop();
    // Pause, resume or a seek: what was prepared is dropped and prepared again.
    void Reprepare();
    // The list changed during the run (list editor): totals and preparation follow it.
    void SetEntries(const QStringList& entries);
    // The next run of a chain starts afresh: files recorded as unplayable may be recorded again.
    void ForgetUnplayable() { recorded_.clear(); }

    bool Active() const { return active_; }
    // A file of the following run plays already; it is taken by the next Begin.
    bool Carrying() const { return carried_.index >= 0; }
    int Current() const { return current_; }
    // Path of the file prepared to follow the playing one; empty when none.
    QString NextPath() const { return prepared_.index >= 0 ? prepared_.path : QString(); }
    // Measured time of the playing entry and all after it, in ms.
    qint64 TotalRemainingMs() const;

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
        QString path;
        bool nextRun = false; // index is in the following run's list
        QList<Passed> passedHere, passedNext;
    };

    // Looks entry path up; found receives the name as spelt on disk.
    Problem Check(const QString& path, QString* found) const;
    void PlayFrom(int index, qint64 startMs);
    void Prepare();
    void DropPrepared();
    void Record(const Passed& p);
    void Started(int index);
    void EndRun(bool stopped);

    RunOutput* output_;
    std::function<qint64(const QString&)> measure_;
    Options options_;
    QStringList entries_;
    QList<qint64> lengths_;
    bool active_ = false;
    bool played_ = false;
    int current_ = -1;
    Prepared prepared_;
    Prepared carried_;
    QStringList unplayableThisRun_;
    // Files recorded as not played by the runs since the last run that played something, so
    // that a chain meeting them again and again records them once.
    QSet<QString> recorded_;
};
