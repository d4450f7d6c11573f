// The runs: an AutoCart run (Button1), the chain of runs that AutoSequence makes of it, and the
// cart runs. A run moves on by events (the end of a file, Skip, Stop, timers) through the
// sequencer; nothing here waits, so a dialog opened on air leaves the programme going.
#include "deck.h"

#include "deckworker.h"
#include "global.h"
#include "mp3control.h"
#include "playeroutput.h"
#include "runsequencer.h"
#include "settings.h"
#include "wavecontrol.h"

#include <QTimer>
#include <cmath>
#include <utility>

namespace {

// Enables a timer without restarting it when it already runs; an interval of 0 means never.
void EnableTimer(QTimer* timer) {
    if (timer->interval() > 0 && !timer->isActive())
        timer->start();
}

} // namespace

qint64 Deck::PrepareLeadMs() const {
    // Seconds before its slot at which the next file is looked up and opened.
    const double seconds = Val(ReadINI(IniFile, "Options", "Prepare Next File", "10"));
    return qint64(qBound(0.0, seconds, 3600.0) * 1000);
}

bool Deck::MayStartRun(bool autoCart) {
    if (exiting_ || Wave1->WaveState() == 1 || MP3Player1->Mp3Playing())
        return false;
    // A paused file would otherwise be left behind under the new run: the run that paused it
    // ends as on Stop, and the new one starts.
    if (Wave1->WaveState() == 2)
        Stop();
    // During a seek nothing plays, yet a new run would start beside the one under way. A cart
    // may fill the pause of a chain.
    return PlayingList.isEmpty() && !(autoCart && chainActive_);
}

void Deck::SetOutputForPlayingList() {
    const AudioOutput output =
        PlayingList.startsWith("cart") ? AudioOutput::Carts : AudioOutput::Programme;
    Wave1->setOutput(output);
    MP3Player1->setOutput(output);
}

// ---- The AutoCart run and its chain ------------------------------------------------------------

bool Deck::PlayAutoCart(const List& list, const AutoCartSource& source, bool playCommand) {
    if (!MayStartRun(true))
        return false;
    DropHeldFile();
    list_ = list;
    source_ = source;
    sequencer_->ForgetUnplayable();
    repeatList_ = playCommand;
    if (playCommand)
        SequenceEnd = false;
    AutoCartRun();
    return true;
}

void Deck::AutoCartRun() {
    PlayingList = "autocart";
    chainActive_ = true;
    state_.caption = "Playing " + list_.title + "...";
    SetOutputForPlayingList();
    if (AutoResumeOn)
        EnableTimer(tmrAutoResume);

    int first = 0;
    if ((StartWithSelected || Resuming) && list_.selected >= 0)
        first = list_.selected;
    qint64 startMs = 0;
    if (Resuming) {
        startMs = qint64(Val(ReadINI(ResumeFile, "AutoResume", "RecoverPosition", "")));
        state_.scrollValue = int(RoundHalfEven(startMs / 1000.0));
    }
    // A resume is over with the start of its run: left standing, it would stop the sequence
    // after this group and send a later run into its first file at a stale position.
    Resuming = false;
    sequencer_->Begin({true, LoggingOn, LogDir, "autocart",
                       source_.file.isEmpty() ? 0 : source_.group, PrepareLeadMs()},
                      list_.entries, first, startMs);
    Publish();
}

void Deck::AutoCartRunEnded(bool played, bool stopped) {
    ReleaseOutput(stopped);
    PlayingList.clear();
    tmrAutoResume->stop();
    const bool autoCartLoaded = !source_.file.isEmpty();
    if (stopped)
        SequenceEnd = true;
    else if (!autoCartLoaded)
        SequenceEnd = !ContinuousAutoSeq;
    StopPressed = false;
    if (autoCartLoaded && !stopped && !exiting_) {
        LoadNextGroup(played);
        return;
    }
    ContinueChain(played);
}

void Deck::LoadNextGroup(bool played) {
    // Read at the group change, so that the next run plays the group as the file holds it now;
    // on the worker, as the file may sit on a share that hangs. The chain is between its runs
    // until the group arrives, and a file that already began for the next run plays on.
    const quint64 serial = ++groupReads_;
    awaitedRead_ = serial;
    readAfterPlayed_ = played;
    held_ = Held::None;
    sequencer_->AwaitRun();
    worker_->Ask<NextGroup>(
        [file = source_.file, group = source_.group, continuous = ContinuousAutoSeq] {
            return ReadNextGroupAndMeasure(file, group, continuous);
        },
        this, [this, serial](NextGroup& group) { NextGroupRead(serial, group); }, true);
    // The next run starts within moments, and until then the window goes on showing the run
    // that ended, as on air nothing stopped; a read that takes longer (a share that hangs) shows
    // the chain between its runs.
    betweenRunsShown_ = false;
    QTimer::singleShot(1000, this, [this, serial] {
        if (awaitedRead_ != serial)
            return;
        betweenRunsShown_ = true;
        Publish();
    });
}

void Deck::NextGroupRead(quint64 serial, const NextGroup& group) {
    // A group the window loaded since (the operator's pick) stands.
    if (serial != groupReads_)
        return;
    // Not awaited: a Stop (or the exit) ended the chain meanwhile; the group still shows.
    const bool awaited = serial == awaitedRead_;
    awaitedRead_ = 0;
    const Held held = std::exchange(held_, Held::None);
    if (group.sequenceEnd)
        SequenceEnd = *group.sequenceEnd;
    const bool stopped = !awaited || held == Held::Stop;
    if (stopped)
        SequenceEnd = true;
    List list = list_;
    list.entries = group.entries;
    list.selected = -1;
    TakeGroup(list, {group.file, group.group}, !stopped && autoSequence_ && group.mayHandOver);
    // Decided before the window hears of it: a message box it shows holds nothing up.
    emit NextGroupLoaded(group);
    if (!awaited)
        return;
    if (held == Held::Stop) {
        // The file that began for this group sounded until the Stop: its run takes it and stops
        // at once, so that the logs and the selection tell it like any stopped file.
        if (sequencer_->Carrying() && group.outcome == NextGroup::Found &&
            !group.entries.isEmpty() && PlayingList.isEmpty()) {
            AutoCartRun();
            sequencer_->Stop();
        } else {
            EndChain();
        }
        return;
    }
    // A cart took the pause between the runs: the chain ends here.
    if (!PlayingList.isEmpty()) {
        NextRunRequested = false;
        EndChain();
        return;
    }
    ContinueChain(readAfterPlayed_);
    // A Skip of the file that began for this run moves on from it, now that the run has it.
    if (held == Held::Skip && PlayingList == "autocart")
        sequencer_->Skip();
}

void Deck::GroupLoaded(const List& list, const AutoCartSource& source, bool handOver) {
    // The window's own load overtakes a group the chain still reads, and ends the chain.
    ++groupReads_;
    if (awaitedRead_ != 0) {
        awaitedRead_ = 0;
        held_ = Held::None;
        EndChain();
    }
    TakeGroup(list, source, handOver);
}

void Deck::LoadGroup(const QString& file, int afterGroup, const QString& title) {
    const quint64 serial = ++groupReads_;
    if (awaitedRead_ != 0) {
        awaitedRead_ = 0;
        held_ = Held::None;
        EndChain();
    }
    worker_->Ask<NextGroup>(
        [file, afterGroup, continuous = ContinuousAutoSeq] {
            return ReadNextGroupAndMeasure(file, afterGroup, continuous);
        },
        this,
        [this, serial, title](NextGroup& group) {
            // A later pick, or the window's own load, stands.
            if (serial != groupReads_)
                return;
            if (group.sequenceEnd)
                SequenceEnd = *group.sequenceEnd;
            TakeGroup({group.entries, -1, title}, {group.file, group.group}, false);
            emit NextGroupLoaded(group);
        },
        true);
}

void Deck::TakeGroup(const List& list, const AutoCartSource& source, bool handOver) {
    // A group picked while a cart plays waits for the AutoCart run that takes it.
    if (PlayingList.isEmpty()) {
        list_ = list;
        source_ = source;
        state_.selectedRow = -1;
    }
    if (!handOver)
        return;
    if (AutoResumeOn)
        SaveResumeStatus();
    // The run that ended starts the next one after its own end steps.
    if (!Resuming && !SequenceEnd)
        NextRunRequested = true;
}

void Deck::ContinueChain(bool played) {
    // The loaded group asks for the next run of the chain; without an AutoCart file the Play
    // command's Continuous AutoSequence repeats the list until Stop.
    const bool again =
        std::exchange(NextRunRequested, false) || (repeatList_ && !SequenceEnd && autoSequence_);
    if (exiting_ || !again) {
        EndChain();
        return;
    }
    if (played) {
        list_.selected = -1;
        AutoCartRun();
        return;
    }
    // Nothing could be played: a second passes before the next run, so that a chain of files
    // that are all missing does not spin.
    chainPausing_ = true;
    tmrChainPause->start();
    Publish();
}

void Deck::tmrChainPause_Timer() {
    tmrChainPause->stop();
    chainPausing_ = false;
    if (exiting_)
        return;
    // Unticked meanwhile, or a cart took the pause: the chain ends here.
    if (!autoSequence_ || !PlayingList.isEmpty()) {
        EndChain();
        return;
    }
    list_.selected = -1;
    AutoCartRun();
}

void Deck::EndChain() {
    tmrChainPause->stop();
    // A file that began for a run that now never comes stops.
    sequencer_->DropCarried();
    chainActive_ = false;
    chainPausing_ = false;
    repeatList_ = false;
    Publish();
}

std::function<QStringList()> Deck::FollowingEntries() const {
    if (PlayingList != "autocart" || !autoSequence_)
        return {};
    if (source_.file.isEmpty()) {
        const QStringList again = repeatList_ && ContinuousAutoSeq ? list_.entries : QStringList();
        return [again] { return again; };
    }
    // The group the next group change will load: the next one, or group 1 after the last one
    // when the sequence is continuous. A sequence that has ended (Stop, or the end without the
    // loop) hands over to nothing. Read with the lookups, off this thread.
    return [file = source_.file, group = source_.group, sequenceEnd = SequenceEnd,
            continuous = ContinuousAutoSeq] {
        const NextGroup next = ReadNextGroup(file, group, continuous);
        const bool ends = next.sequenceEnd.value_or(sequenceEnd);
        return next.outcome == NextGroup::Found && next.mayHandOver && !ends ? next.entries
                                                                             : QStringList();
    };
}

void Deck::SetAutoSequence(bool on) {
    if (on == autoSequence_)
        return;
    autoSequence_ = on;
    // What follows the playing file changes with the tick: prepared again before the hand-over.
    sequencer_->Reprepare();
    Publish();
}

// ---- Carts -------------------------------------------------------------------------------------

bool Deck::PlayCart(int cart, const List& list) {
    if (cart < 1 || cart > 3)
        return false;
    const QString name = QStringLiteral("cart%1").arg(cart);
    // The key of the cart over the programme stops it; another cart takes its place.
    if (OverCart == name) {
        StopCartOver();
        return true;
    }
    if (CartsOverProgramme && PlayingList == "autocart") {
        StopCartOver();
        PlayCartOver(name, list);
        return true;
    }
    // A cart over the programme outlives the AutoCart run it played over; another cart still
    // takes its place.
    if (!OverCart.isEmpty() && PlayingList.isEmpty())
        StopCartOver();
    if (!MayStartRun(false)) {
        // The AutoCart list has the output; the operator is told why nothing happens.
        if (PlayingList == "autocart") {
            state_.status = "Cart not started: the AutoCart list is playing.";
            Publish();
        }
        return false;
    }
    DropHeldFile();
    list_ = list;
    PlayingList = QStringLiteral("cart%1").arg(cart);
    SetOutputForPlayingList();
    state_.caption = "Playing " + list.title + "...";
    const int first = StartWithSelected && list.selected >= 0 ? list.selected : 0;
    sequencer_->Begin({false, false, LogDir, PlayingList, 0, PrepareLeadMs()}, list.entries, first,
                      0);
    Publish();
    return true;
}

void Deck::PlayCartOver(const QString& cart, const List& list) {
    OverCart = cart;
    DuckProgramme(CartDuckDb);
    state_.overList = cart;
    state_.overLeft.clear();
    const int first = StartWithSelected && list.selected >= 0 ? list.selected : 0;
    overSequencer_->Begin({false, false, LogDir, cart, 0, PrepareLeadMs()}, list.entries, first, 0);
    Publish();
}

void Deck::StopCartOver() {
    if (OverCart.isEmpty())
        return;
    overSequencer_->CatchUp();
    overOutput_->Stop();
    overSequencer_->Stop();
}

void Deck::CartOverStarted() {
    state_.overLeft = FormatTime(overOutput_->RemainingMs() / 1000.0);
    EnableTimer(tmrCountDown);
    Publish();
}

void Deck::CartOverEnded() {
    if (!overSequencer_->Carrying()) {
        CartWave->setWaveFileName(QString());
        CartMp3->Mp3Close();
    }
    OverCart.clear();
    DuckProgramme(0);
    state_.overList.clear();
    state_.overLeft.clear();
    state_.overRow = -1;
    if (PlayingList.isEmpty())
        tmrCountDown->stop();
    Publish();
}

void Deck::CartRunEnded(bool stopped) {
    ReleaseOutput(stopped);
    PlayingList.clear();
    StopPressed = false;
    Publish();
}

// ---- What every run shares ---------------------------------------------------------------------

void Deck::DropHeldFile() {
    // A new run must not take the silenced file a Stop left while the next group was read; the
    // chain that waited for it ends.
    if (held_ != Held::Stop)
        return;
    held_ = Held::None;
    awaitedRead_ = 0;
    EndChain();
}

void Deck::ListEdited(const QString& list, const QStringList& entries) {
    if (list == OverCart)
        overSequencer_->SetEntries(entries);
    if (PlayingList != list)
        return;
    // A playing list counts down the files added to it (or taken from it), and the file
    // prepared to follow the playing one is chosen again.
    list_.entries = entries;
    sequencer_->SetEntries(entries);
    TotalRemaining = float(sequencer_->TotalRemainingMs());
    Publish();
}

void Deck::EntrySelected(int index) {
    state_.selectedRow = index;
    Publish();
}

void Deck::EntryStarted(int /*index*/, const QString& path) {
    ++state_.filesStarted;
    TotalRemaining = float(sequencer_->TotalRemainingMs());
    const int length = Wave1->WaveState() != 4 ? Wave1->WaveLength() : MP3Player1->Mp3Length();
    state_.scrollMaximum = int(RoundHalfEven(length / 1000.0));
    EnableTimer(tmrCountDown);
    state_.status = "Playing: " + path;
    Publish();
}

void Deck::EntryDone(int index) {
    if (state_.selectedRow == index)
        state_.selectedRow = -1;
    Publish();
}

void Deck::RunEnded(bool played, bool stopped) {
    if (PlayingList == "autocart")
        AutoCartRunEnded(played, stopped);
    else
        CartRunEnded(stopped);
}

// The end steps every run shares: the controls let go of their files and the displays return
// to rest. A file that already began for the next run of the chain keeps playing. A run ended by
// Stop says so until the next run starts.
void Deck::ReleaseOutput(bool stopped) {
    if (!sequencer_->Carrying()) {
        Wave1->setWaveFileName(QString());
        MP3Player1->Mp3Close();
    }
    state_.status = stopped ? "Stopped." : "Ready.";
    state_.caption = "Jinglox";
    if (OverCart.isEmpty())
        tmrCountDown->stop();
    state_.fileLeft.clear();
    state_.totalLeft.clear();
}

void Deck::EndForExit() {
    // Nothing starts after this: no next group, no next run of the chain.
    exiting_ = true;
    StopCartOver();
    Stop();
    // A Stop between two runs may wait for the next group to account for the file that began
    // for it; the exit does not.
    if (awaitedRead_ != 0) {
        awaitedRead_ = 0;
        held_ = Held::None;
        EndChain();
    }
    // Stop ends a run with its end steps (the day log's end line among them); a run caught in a
    // WAV seek has no file loaded for Stop to find, and is ended here.
    if (sequencer_->Active())
        sequencer_->Stop();
    for (QTimer* t : {tmrCountDown, tmrScrollDelay, tmrAutoResume, tmrChainPause})
        t->stop();
    Publish();
}

void Deck::DuckProgramme(double db) {
    const float factor = db < 0 ? float(std::pow(10.0, db / 20)) : 1.0f;
    Wave1->setDuck(factor);
    MP3Player1->setDuck(factor);
}
