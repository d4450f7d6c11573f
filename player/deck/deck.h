#pragma once
// The programme deck: what goes to air. It owns the runs of the AutoCart list and the carts, the
// chain of AutoCart runs that AutoSequence makes of the groups of an AutoCart file, the
// transport (Play, Pause, Skip, Stop, seek), the countdown, the playback status saves of
// AutoResume, the day log, and the playback controls the runs play through. It has no widgets:
// it publishes what a window shows as one DeckState at every change and on the countdown's
// tick, and takes the operator's commands. The deck is spread over several files:
//   deck.cpp            construction, the published state, the countdown, status saves
//   deck_runs.cpp       AutoCart and cart runs (also a cart over the AutoCart run), the chain
//   deck_transport.cpp  Pause, Skip, Stop, seek
#include "analysiscache.h"
#include "deckstate.h"
#include "nextgroup.h"
#include "playplan.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AsRunRecorder;
class DeckWorker;
class Mp3Control;
class PlayerOutput;
class QTimer;
class RunSequencer;
class WaveControl;

class Deck : public QObject {
    Q_OBJECT
public:
    explicit Deck(QObject* parent = nullptr);
    ~Deck() override;

    // ---- Run-time state ------------------------------------------------------------------
    QString PlayingList; // "autocart", "cart1".."cart3", or empty when idle
    bool StopPressed = false;
    bool SequenceEnd = false;
    float TotalRemaining = 0; // ms, the playing file and the ones after it
    // The next AutoCart run is an AutoResume: it starts its first file at RecoverPosition.
    bool Resuming = false;
    bool Seeking = false; // a WAV seek from the position bar is under way
    // The group loaded after a run asks for the next run of the chain.
    bool NextRunRequested = false;

    // ---- Settings of the runs (set at start-up and by the preferences) -------------------
    QString LogDir;
    QString IniFile;
    QString ResumeFile;
    bool LoggingOn = false;
    // The playback status is saved for AutoResume ([AutoRecover] AutoResume); read again from
    // IniFile by SettingsChanged.
    bool AutoResumeOn = false;
    bool StartWithSelected = false;
    bool ContinuousAutoSeq = false;
    // A cart started during an AutoCart run plays beside it on the Carts output ([Options]
    // CartsOverProgramme); otherwise it is refused while the AutoCart list plays.
    bool CartsOverProgramme = false;
    // How far the programme is lowered while a cart plays over it, in dB ([Options]
    // CartDuckDb); 0 leaves it as it is.
    double CartDuckDb = 0;

    // How a file goes to air (its loudness gain and cue points), and the time it plays for;
    // without them files play as they are, for their measured length.
    // Both are asked on the deck's thread with the file's stamp, taken on the worker where the
    // file was opened or measured.
    std::function<PlayPlan(const QString& path, const FileStamp& stamp)> PlanFor;
    // The time a file plays for, from its measured length.
    std::function<qint64(const QString& path, const FileStamp& stamp, qint64 measuredMs)>
        PlayingLengthMs;
    // Where the playing file hands over to the next, in ms into it (its segue point when it
    // segues, else its cue out); negative: at its end.
    int PlayingEndMs() const;

    // ---- The playback controls and timers of the runs ------------------------------------
    WaveControl* Wave1 = nullptr;
    Mp3Control* MP3Player1 = nullptr;
    // The controls of a cart played over the AutoCart run, and that cart ("cart1".."cart3";
    // empty when none). Pause, Skip, Stop and the position bar leave it alone; its own key stops
    // it.
    WaveControl* CartWave = nullptr;
    Mp3Control* CartMp3 = nullptr;
    QString OverCart;
    QTimer* tmrCountDown = nullptr;
    QTimer* tmrScrollDelay = nullptr;
    QTimer* tmrAutoResume = nullptr;
    QTimer* tmrChainPause = nullptr; // the pause before a run that follows one that played nothing

    // A list as a run takes it: its entries, the selected entry (-1 none) and its title.
    struct List {
        QStringList entries;
        int selected = -1;
        QString title;
    };
    // The AutoCart file the AutoCart list was loaded from: its path (empty when none) and the
    // group the list holds.
    struct AutoCartSource {
        QString file;
        int group = 0;
    };

    // ---- Commands ------------------------------------------------------------------------
    // One AutoCart run (Button1), and the runs the chain asks for after it. playCommand: the
    // Play command, which also repeats a list without an AutoCart file under Continuous
    // AutoSequence. False when a run may not start now.
    bool PlayAutoCart(const List& list, const AutoCartSource& source, bool playCommand);
    // One run of cart 1..3.
    bool PlayCart(int cart, const List& list);
    void Pause();
    void Skip();
    void Stop();
    // The operator takes the position bar's thumb, and drags it to seconds.
    void BeginSeekDrag();
    void Seek(int seconds);
    // The tick box of AutoSequence.
    void SetAutoSequence(bool on);
    bool AutoSequence() const { return autoSequence_; }
    // The list editor changed list ("autocart", "cart1".."cart3"); a playing list follows it.
    void ListEdited(const QString& list, const QStringList& entries);
    // The window loaded a group into the AutoCart list (the operator's pick, a file loaded, a
    // resume). handOver: the sequence goes on with it (AutoSequence, and nothing ended the
    // sequence). A group the chain is still reading is no longer wanted.
    void GroupLoaded(const List& list, const AutoCartSource& source, bool handOver);
    // The operator picked a group (or loaded a file) while on air: the group after afterGroup
    // is read on the worker and comes back as NextGroupLoaded, titled title. It starts nothing,
    // and a group the chain still reads is no longer wanted.
    void LoadGroup(const QString& file, int afterGroup, const QString& title);
    // The preferences or the AutoRecover settings were confirmed: what follows the playing file
    // is chosen again (with the lead now set), and status saves start or stop with the
    // AutoResume setting.
    void SettingsChanged();
    // Writes the playback status to ResumeFile (on the deck's worker).
    void SaveResumeStatus();
    // Returns once the log and status writes handed to the worker so far are made.
    void FinishWrites();
    // The thread of the deck's file work, for a window's reads that go with the run (the next
    // group's total).
    DeckWorker& Worker() { return *worker_; }
    // The program ends: the run stops with its end steps and nothing starts after it.
    void EndForExit();

    const DeckState& State() const { return state_; }
    // The as-run log of the files the runs start.
    AsRunRecorder& AsRun();
    // A run or a chain of runs is under way (also between two runs of a chain).
    bool IsOnAir() const;

    // Test hooks of the countdown and the seek restart (the timers' handlers).
    void tmrCountDown_Timer();
    void tmrScrollDelay_Timer();

signals:
    // The state changed (also on each countdown tick).
    void StateChanged(const DeckState& state);
    // The chain read the group after the one that played (also when a Stop came meanwhile and
    // nothing follows): the AutoCart list holds it now. Sent before the next run starts.
    void NextGroupLoaded(const NextGroup& group);

private:
    bool MayStartRun(bool autoCart);
    void AutoCartRun();
    void AutoCartRunEnded(bool played, bool stopped);
    void CartRunEnded(bool stopped);
    void PlayCartOver(const QString& cart, const List& list);
    void StopCartOver();
    void CartOverStarted();
    void CartOverEnded();
    // Lowers the programme by db (0: restores it).
    void DuckProgramme(double db);
    // At the end of an AutoCart run: reads the next group on the worker; the chain goes on when
    // it arrives (NextGroupRead).
    void LoadNextGroup(bool played);
    void NextGroupRead(quint64 serial, const NextGroup& group);
    // Takes a group into the AutoCart list; handOver: a run may follow with it.
    void TakeGroup(const List& list, const AutoCartSource& source, bool handOver);
    void ContinueChain(bool played);
    void DropHeldFile();
    void EndChain();
    void tmrChainPause_Timer();
    std::function<QStringList()> FollowingEntries() const;
    void SetOutputForPlayingList();
    qint64 PrepareLeadMs() const;
    void Began(quint64 start);
    void EntrySelected(int index);
    void EntryStarted(int index, const QString& path);
    void EntryDone(int index);
    void RunEnded(bool played, bool stopped);
    void ReleaseOutput(bool stopped);
    void SetPauseCaption(const QString& caption);
    // Takes the playback figures into the state and publishes it.
    void Publish();
    // Has the worker read the tags of the playing and the next file when they changed.
    void ReadNames();

    std::unique_ptr<DeckWorker> worker_;
    std::unique_ptr<PlayerOutput> output_;
    RunSequencer* sequencer_ = nullptr;
    std::unique_ptr<PlayerOutput> overOutput_;
    RunSequencer* overSequencer_ = nullptr;
    DeckState state_;
    List list_; // the list the current (or last) run plays
    AutoCartSource source_;
    bool autoSequence_ = false;
    bool chainActive_ = false;  // an AutoCart chain is under way (also between its runs)
    bool chainPausing_ = false; // ... and waits before its next run
    bool repeatList_ = false;   // the chain was started by the Play command (repeats the list)
    // Counts the reads of a next group and the groups the window loaded: an answer whose number
    // is not the last one was overtaken. The chain waits for the read numbered awaitedRead_
    // (0: none) with the run that ended's played.
    quint64 groupReads_ = 0;
    quint64 awaitedRead_ = 0;
    bool betweenRunsShown_ = false; // the state is published while the chain waits for it
    bool readAfterPlayed_ = false;
    // A Skip or a Stop of a file that began for the next run while its group was being read;
    // the file is silent already, and its run's bookkeeping follows when the group arrives.
    enum class Held { None, Skip, Stop };
    Held held_ = Held::None;
    bool exiting_ = false;
    quint64 seekDragFile_ = 0;
    QString namesOf_, nextTitleOf_; // the files whose tags were asked for
    int seekSeconds_ = 0;
};
