#include "deck.h"

#include "onair.h"

#include "clock.h"
#include "deckworker.h"
#include "global.h"
#include "lengths.h"
#include "mp3control.h"
#include "msgbox.h"
#include "playeroutput.h"
#include "playlog.h"
#include "resumepoint.h"
#include "resumestatus.h"
#include "runsequencer.h"
#include "settings.h"
#include "tags.h"
#include "wavecontrol.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

Deck::Deck(QObject* parent) : QObject(parent) {
    Wave1 = new WaveControl(this);
    MP3Player1 = new Mp3Control(this);
    tmrCountDown = new QTimer(this);
    tmrCountDown->setInterval(250);
    tmrScrollDelay = new QTimer(this);
    tmrScrollDelay->setInterval(1000);
    tmrAutoResume = new QTimer(this);
    tmrAutoResume->setInterval(10000);
    tmrChainPause = new QTimer(this);
    tmrChainPause->setInterval(1000);
    tmrChainPause->setSingleShot(true);
    tmrChainPause->setTimerType(Qt::PreciseTimer); // a coarse timer may fire early

    const auto plan = [this](const QString& path, const FileStamp& stamp) {
        return PlanFor ? PlanFor(path, stamp) : PlayPlan();
    };
    // Measured on the worker; the cue points of the file, known here, shorten it.
    const auto measure = [](const QString& path) {
        // The operator heard about a damaged file when the list was loaded.
        const QuietMsgBoxes quiet;
        return qint64(std::llround(GetFileLength(path) * 1000));
    };
    // A segue hands over at the playing file's segue point: its countdown and the run's total
    // count to there.
    const auto sooner = [plan](const QString& path, const FileStamp& stamp, const QString& next,
                               const FileStamp& nextStamp) {
        return SegueSoonerMs(plan(path, stamp), plan(next, nextStamp));
    };
    const auto playedLength = [this](const QString& path, const FileStamp& stamp,
                                     qint64 measuredMs) {
        return PlayingLengthMs ? PlayingLengthMs(path, stamp, measuredMs) : measuredMs;
    };
    worker_ = std::make_unique<DeckWorker>();
    output_ = std::make_unique<PlayerOutput>(Wave1, MP3Player1, plan);
    sequencer_ = new RunSequencer(output_.get(), measure, this);
    sequencer_->SetWorker(worker_.get());
    sequencer_->PlayedLength = playedLength;
    sequencer_->FollowingEntries = [this] { return FollowingEntries(); };
    sequencer_->SegueSoonerMs = sooner;
    sequencer_->AsRun.outputSilent = [] { return OutputIsSilent(); };

    // A cart over the AutoCart run has a pair of controls and a sequencer of its own.
    CartWave = new WaveControl(this);
    CartMp3 = new Mp3Control(this);
    CartWave->setOutput(AudioOutput::Carts);
    CartMp3->setOutput(AudioOutput::Carts);
    overOutput_ = std::make_unique<PlayerOutput>(CartWave, CartMp3, plan);
    overSequencer_ = new RunSequencer(overOutput_.get(), measure, this);
    overSequencer_->SetWorker(worker_.get());
    overSequencer_->PlayedLength = playedLength;
    overSequencer_->AsRun.outputSilent = [] { return OutputIsSilent(); };
    overSequencer_->SegueSoonerMs = sooner;

    connect(tmrCountDown, &QTimer::timeout, this, [this] { tmrCountDown_Timer(); });
    connect(tmrScrollDelay, &QTimer::timeout, this, [this] { tmrScrollDelay_Timer(); });
    connect(tmrAutoResume, &QTimer::timeout, this, [this] { SaveResumeStatus(); });
    connect(tmrChainPause, &QTimer::timeout, this, [this] { tmrChainPause_Timer(); });
    // The engine's events are what the runs go by; each names the start it is about. Both
    // pairs of controls (the programme's and a cart's over it) feed their own sequencer.
    const auto events = [this](WaveControl* wave, Mp3Control* mp3, RunSequencer* sequencer,
                               const std::function<void(quint64)>& began) {
        connect(wave, &WaveControl::Began, sequencer, began);
        connect(mp3, &Mp3Control::Began, sequencer, began);
        connect(wave, &WaveControl::Ended, sequencer, &RunSequencer::Ended);
        connect(mp3, &Mp3Control::Ended, sequencer, &RunSequencer::Ended);
        connect(wave, &WaveControl::ReadFailed, sequencer, &RunSequencer::ReadFailed);
        connect(mp3, &Mp3Control::ReadFailed, sequencer, &RunSequencer::ReadFailed);
    };
    events(Wave1, MP3Player1, sequencer_, [this](quint64 start) { Began(start); });
    events(CartWave, CartMp3, overSequencer_, [this](quint64 start) {
        overSequencer_->Began(start);
        Publish();
    });
    connect(sequencer_, &RunSequencer::EntrySelected, this, [this](int i) { EntrySelected(i); });
    connect(sequencer_, &RunSequencer::EntryStarted, this,
            [this](int i, const QString& path) { EntryStarted(i, path); });
    connect(sequencer_, &RunSequencer::EntryDone, this, [this](int i) { EntryDone(i); });
    connect(sequencer_, &RunSequencer::NextChanged, this, [this] { Publish(); });
    connect(sequencer_, &RunSequencer::TotalsChanged, this, [this] {
        TotalRemaining = float(sequencer_->TotalRemainingMs());
        Publish();
    });
    connect(sequencer_, &RunSequencer::RunEnded, this,
            [this](bool played, bool stopped) { RunEnded(played, stopped); });
    connect(overSequencer_, &RunSequencer::EntryStarted, this, [this] { CartOverStarted(); });
    connect(overSequencer_, &RunSequencer::EntrySelected, this, [this](int index) {
        state_.overRow = index;
        Publish();
    });
    connect(overSequencer_, &RunSequencer::EntryDone, this, [this](int index) {
        if (state_.overRow == index)
            state_.overRow = -1;
        Publish();
    });
    connect(overSequencer_, &RunSequencer::RunEnded, this, [this] { CartOverEnded(); });
}

// The worker finishes the writes handed to it before the deck's parts go.
Deck::~Deck() {
    worker_.reset();
}

void Deck::FinishWrites() {
    worker_->Flush();
}

void Deck::Began(quint64 start) {
    sequencer_->Began(start);
    Publish();
}

bool Deck::IsOnAir() const {
    return !PlayingList.isEmpty() || chainActive_ || !OverCart.isEmpty();
}

void Deck::Publish() {
    DeckState& s = state_;
    s.playingList = PlayingList;
    s.onAir = IsOnAir();
    s.entry = sequencer_->Active() ? sequencer_->Current() : -1;
    s.path = s.entry >= 0 && s.entry < list_.entries.size() ? list_.entries[s.entry] : QString();
    const int waveState = Wave1->WaveState();
    s.paused = waveState == 2 || MP3Player1->Mp3Paused();
    if (waveState == 1 || waveState == 2) {
        s.lengthMs = Wave1->WaveLength();
        s.positionMs = Wave1->WavePosition();
    } else if (MP3Player1->Mp3Playing()) {
        s.lengthMs = MP3Player1->Mp3Length();
        s.positionMs = MP3Player1->Mp3Position();
    } else if (Seeking && !PlayingList.isEmpty()) {
        // A WAV file is stopped for the second of a seek, and goes on from the new position.
        s.positionMs = qint64(seekSeconds_) * 1000;
    } else {
        s.lengthMs = s.positionMs = 0;
    }
    s.totalRemainingMs = qint64(TotalRemaining);
    s.nextPath = sequencer_->NextPath();
    s.logTrouble = LogWriteTrouble();
    ReadNames();
    if (awaitedRead_ != 0 && !betweenRunsShown_)
        return;
    emit StateChanged(s);
}

void Deck::ReadNames() {
    DeckState& s = state_;
    if (s.path != namesOf_) {
        namesOf_ = s.path;
        s.title.clear();
        s.artist.clear();
        s.namesRead = false;
        if (!s.path.isEmpty())
            worker_->Ask<TrackTags>([path = s.path] { return TrackNames(path); }, this,
                                    [this, path = s.path](TrackTags& tags) {
                                        if (state_.path != path)
                                            return;
                                        state_.title = tags.title;
                                        state_.artist = tags.artist;
                                        state_.namesRead = true;
                                        Publish();
                                    });
    }
    if (s.nextPath != nextTitleOf_) {
        nextTitleOf_ = s.nextPath;
        s.nextTitle.clear();
        s.nextTitleRead = s.nextPath.isEmpty();
        if (!s.nextPath.isEmpty())
            worker_->Ask<QString>([path = s.nextPath] { return TrackNames(path).title; }, this,
                                  [this, path = s.nextPath](QString& title) {
                                      if (state_.nextPath != path)
                                          return;
                                      state_.nextTitle = title;
                                      state_.nextTitleRead = true;
                                      Publish();
                                  });
    }
}

void Deck::tmrCountDown_Timer() {
    if (!OverCart.isEmpty())
        state_.overLeft = FormatTime(overOutput_->RemainingMs() / 1000.0);
    // Only a cart over the programme counts down between two runs of a chain.
    if (PlayingList.isEmpty()) {
        Publish();
        return;
    }
    // Read the figures the way the countdown shows them: a paused or seeking file too.
    qint64 length = 0, position = 0;
    const int waveState = Wave1->WaveState();
    if (waveState == 1 || waveState == 2) {
        length = Wave1->WaveLength();
        position = Wave1->WavePosition();
    } else if (MP3Player1->Mp3Playing()) {
        length = MP3Player1->Mp3Length();
        position = MP3Player1->Mp3Position();
    }
    // A file with cue points counts down to its last sound, one that segues to its segue point.
    if (PlayingEndMs() >= 0)
        length = std::min<qint64>(length, PlayingEndMs());
    state_.scrollValue = int(RoundHalfEven(position / 1000.0));
    // A file that ends early, or a length measured wrong, never shows a time below zero.
    state_.fileLeft = FormatTime(std::max(0.0, (length - position) / 1000.0));
    state_.totalLeft = FormatTime(std::max(0.0, (double(TotalRemaining) - position) / 1000.0));
    Publish();
}

void Deck::SettingsChanged() {
    AutoResumeOn = ReadINI(IniFile, "AutoRecover", "AutoResume", "0") == "1";
    // Switched on during an AutoCart run, the status is saved from now on, the first time at
    // once, so that a crash before the first timed save still resumes.
    if (PlayingList == "autocart") {
        if (AutoResumeOn && !tmrAutoResume->isActive()) {
            if (tmrAutoResume->interval() > 0)
                tmrAutoResume->start();
            SaveResumeStatus();
        } else if (!AutoResumeOn) {
            tmrAutoResume->stop();
        }
    }
    sequencer_->SetPrepareLeadMs(PrepareLeadMs());
    sequencer_->Reprepare();
    Publish();
}

void Deck::SaveResumeStatus() {
    int position = 0;
    if (Wave1->WaveState() == 1)
        position = Wave1->WavePosition();
    else if (MP3Player1->Mp3Playing())
        position = MP3Player1->Mp3Position();
    // The AutoCart list's selected entry: the run's while it plays that list; a group just
    // loaded has none.
    const int row = PlayingList == "autocart" ? state_.selectedRow : -1;
    // No selection is written as a bare "0", a selected entry as a number with its sign blank.
    const QList<std::pair<QString, QString>> keys = {
        {"TimeStamp", ResumeTimeStampText(Now())},
        {"ListIndex", row < 0 ? QStringLiteral("0") : NumText(row)},
        {"Position", NumText(position)},
        {"AutoCartFile", source_.file},
        {"GroupNum", NumText(source_.group)}};
    // Written (with its flushes to disk) on the worker; a failure is told here.
    worker_->Ask<QString>([file = ResumeFile, keys] { return WriteResumeKeys(file, keys); }, this,
                          [](QString& failed) {
                              if (!failed.isEmpty())
                                  MsgBox(failed);
                          });
}

AsRunRecorder& Deck::AsRun() {
    return sequencer_->AsRun;
}

int Deck::PlayingEndMs() const {
    return sequencer_->PlayingSoonerMs() > 0 ? output_->SegueMs() : output_->EndMs();
}
