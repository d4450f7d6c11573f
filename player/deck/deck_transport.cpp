// Pause, Skip and Stop, and the seek of the position bar. They change the playback controls and
// tell the sequencer, which decides what plays next.
#include "deck.h"

#include "mp3control.h"
#include "runsequencer.h"
#include "wavecontrol.h"

#include <QTimer>

void Deck::SetPauseCaption(const QString& caption) {
    state_.pauseCaption = caption;
}

void Deck::Pause() {
    sequencer_->CatchUp();
    const int state = Wave1->WaveState();
    if (state == 1) {
        SetPauseCaption("Res&ume");
        Wave1->setWaveCommand(2);
    } else if (state == 2) {
        SetPauseCaption("Pa&use");
        Wave1->setWaveCommand(3);
    }
    if (!MP3Player1->Mp3Paused() && MP3Player1->Mp3Playing()) {
        SetPauseCaption("Res&ume");
        MP3Player1->Mp3Pause();
    } else if (MP3Player1->Mp3Paused()) {
        SetPauseCaption("Pa&use");
        MP3Player1->Mp3Resume();
    }
    // The end of the file before a segue, still sounding, holds and goes on with the run.
    const bool paused = Wave1->WaveState() == 2 || MP3Player1->Mp3Paused();
    Wave1->PauseTail(paused);
    MP3Player1->PauseTail(paused);
    sequencer_->Reprepare();
    Publish();
}

void Deck::Skip() {
    sequencer_->CatchUp();
    const int state = Wave1->WaveState();
    if (state == 2 || MP3Player1->Mp3Paused())
        SetPauseCaption("Pa&use");
    bool skipped = true;
    if (state == 1 || state == 2)
        Wave1->setWaveCommand(4);
    else if (MP3Player1->Mp3Playing())
        MP3Player1->Mp3Stop();
    else
        skipped = false;
    // Skip during a segue skips the file that took over; the end of the one before goes too.
    Wave1->StopTail();
    MP3Player1->StopTail();
    if (skipped && awaitedRead_ != 0 && sequencer_->Carrying())
        held_ = Held::Skip; // the file began for the next run, whose group is still read
    else if (skipped)
        sequencer_->Skip();
    Publish();
}

void Deck::Stop() {
    sequencer_->CatchUp();
    const int state = Wave1->WaveState();
    const bool wavLoaded = state == 1 || state == 2;
    const bool mp3Loaded = MP3Player1->Mp3Playing();
    if (state == 2 || MP3Player1->Mp3Paused())
        SetPauseCaption("Pa&use");
    if (wavLoaded) {
        StopPressed = true;
        Wave1->setWaveCommand(4);
        Wave1->setWaveFileName(QString());
        state_.scrollValue = 0;
    }
    if (mp3Loaded) {
        StopPressed = true;
        MP3Player1->Mp3Stop();
        MP3Player1->Mp3Close();
        state_.scrollValue = 0;
    }
    Wave1->StopTail();
    MP3Player1->StopTail();
    // The run ends with its file, or before its first file was found; a chain waiting before its
    // next run ends too. During a WAV seek nothing is loaded to stop, and the run goes on as
    // before.
    if (awaitedRead_ != 0) {
        // Between two runs, the next group still being read.
        SequenceEnd = true;
        state_.status = "Stopped.";
        if (wavLoaded || mp3Loaded) {
            // A file that began for the next run was silenced above: the chain ends once its
            // group arrives and its run has taken the file, so that it is logged as stopped.
            held_ = Held::Stop;
        } else {
            // Nothing of the next run sounds (or this is a second Stop, with the group's file
            // still hanging): the chain ends now, whenever the group arrives.
            awaitedRead_ = 0;
            held_ = Held::None;
            EndChain();
        }
    } else if (wavLoaded || mp3Loaded || sequencer_->Starting()) {
        sequencer_->Stop();
    } else if (chainPausing_) {
        SequenceEnd = true;
        state_.status = "Stopped.";
        EndChain();
    }
    Publish();
}

void Deck::BeginSeekDrag() {
    seekDragFile_ = state_.filesStarted;
}

void Deck::Seek(int seconds) {
    // A drag moves within the file it began on; when that file has ended under the thumb, the
    // rest of the drag leaves the next one alone.
    sequencer_->CatchUp();
    if (PlayingList.isEmpty() || seekDragFile_ != state_.filesStarted)
        return;
    seekSeconds_ = seconds;
    state_.scrollValue = seconds;
    const qint64 targetMs = qint64(seconds) * 1000;
    const bool wavSeek = Wave1->WaveState() == 1 || Seeking;
    // At or past the end there is nothing left to play: the next file follows at once, not
    // after the second a WAV seek waits for the thumb.
    const int lengthMs = wavSeek ? Wave1->WaveLength() : MP3Player1->Mp3Length();
    if ((wavSeek || MP3Player1->Mp3Playing()) && targetMs >= lengthMs) {
        if (Seeking) {
            tmrScrollDelay->stop();
            Seeking = false;
            sequencer_->SetHeld(false);
            tmrCountDown->start();
        }
        Wave1->setWaveCommand(4);
        if (MP3Player1->Mp3Playing())
            MP3Player1->Mp3Stop();
        sequencer_->Skip();
        Publish();
        return;
    }
    if (Wave1->WaveState() == 1) {
        // The file goes silent and restarts from the thumb one second later; a stopped file
        // reports no end, so the run waits for it.
        Seeking = true;
        sequencer_->SetHeld(true);
        tmrScrollDelay->start();
        tmrCountDown->stop();
        Wave1->setWaveCommand(4);
        Wave1->setWaveStartPosition(int(targetMs));
    } else if (MP3Player1->Mp3Playing()) {
        MP3Player1->Mp3Seek(int(targetMs));
        sequencer_->Reprepare();
    }
    Publish();
}

void Deck::tmrScrollDelay_Timer() {
    Wave1->setWaveStartPosition(seekSeconds_ * 1000);
    Wave1->setWaveCommand(1);
    sequencer_->Restarted(Wave1->CurrentStart());
    tmrScrollDelay->stop();
    if (!PlayingList.isEmpty())
        tmrCountDown->start();
    Seeking = false;
    sequencer_->SetHeld(false);
    Publish();
}
