// Pause, Skip and Stop, the countdown, the position bar and its seek. They change the playback
// controls and tell the run's sequencer, which decides what plays next.
#include "frmjinglox.h"

#include "global.h"
#include "mp3control.h"
#include "runsequencer.h"
#include "wavecontrol.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

void frmJinglox::SetPauseCaptions(const QString& caption) {
    cmdPause->setText(caption);
    mnuPlayPause->setText(caption);
}

void frmJinglox::cmdPause_Click() {
    int state = Wave1->WaveState();
    if (state == 1) {
        SetPauseCaptions("Res&ume");
        Wave1->setWaveCommand(2);
    } else if (state == 2) {
        SetPauseCaptions("Pa&use");
        Wave1->setWaveCommand(3);
    }
    if (!MP3Player1->Mp3Paused() && MP3Player1->Mp3Playing()) {
        SetPauseCaptions("Res&ume");
        MP3Player1->Mp3Pause();
    } else if (MP3Player1->Mp3Paused()) {
        SetPauseCaptions("Pa&use");
        MP3Player1->Mp3Resume();
    }
    Sequencer->Reprepare();
    OnAirChanged();
}

void frmJinglox::cmdSkip_Click() {
    int state = Wave1->WaveState();
    if (state == 2 || MP3Player1->Mp3Paused())
        SetPauseCaptions("Pa&use");
    bool skipped = true;
    if (state == 1 || state == 2)
        Wave1->setWaveCommand(4);
    else if (MP3Player1->Mp3Playing())
        MP3Player1->Mp3Stop();
    else
        skipped = false;
    if (skipped)
        Sequencer->Skip();
}

void frmJinglox::cmdStop_Click() {
    int state = Wave1->WaveState();
    bool wavLoaded = state == 1 || state == 2;
    bool mp3Loaded = MP3Player1->Mp3Playing();
    if (state == 2 || MP3Player1->Mp3Paused())
        SetPauseCaptions("Pa&use");
    if (wavLoaded) {
        StopPressed = true;
        Wave1->setWaveCommand(4);
        Wave1->setWaveFileName(QString());
        scrlSoundFile->setValue(0);
    }
    if (mp3Loaded) {
        StopPressed = true;
        MP3Player1->Mp3Stop();
        MP3Player1->Mp3Close();
        scrlSoundFile->setValue(0);
    }
    // The run ends with its file; a chain waiting before its next run ends too. During a WAV
    // seek nothing is loaded to stop, and the run goes on as before.
    if (wavLoaded || mp3Loaded) {
        Sequencer->Stop();
    } else if (ChainPausing) {
        SequenceEnd = true;
        EndChain();
    }
}

void frmJinglox::tmrCountDown_Timer() {
    int length = 0;
    int position = 0;
    int state = Wave1->WaveState();
    if (state == 1 || state == 2) {
        length = Wave1->WaveLength();
        position = Wave1->WavePosition();
    } else if (MP3Player1->Mp3Playing()) {
        length = MP3Player1->Mp3Length();
        position = MP3Player1->Mp3Position();
    }
    // A file with cue points counts down to its last sound.
    if (PlayingEndMs() >= 0)
        length = std::min(length, PlayingEndMs());
    {
        // The countdown moves the bar; only the operator dragging the thumb seeks, also when
        // the thumb is held down while the bar moves under it.
        const QSignalBlocker noSeek(scrlSoundFile);
        scrlSoundFile->setValue(int(RoundHalfEven(position / 1000.0)));
    }
    // A file that ends early, or a length measured wrong, never shows a time below zero.
    QString fileText = FormatTime(std::max(0.0, (length - position) / 1000.0));
    QString totalText = FormatTime(std::max(0.0, (double(TotalRemaining) - position) / 1000.0));
    lblTimeRemain->setText(fileText);
    lblTotalTime->setText(totalText);
}

void frmJinglox::scrlSoundFile_Scroll() {
    // A drag moves within the file it began on; when that file has ended under the thumb, the
    // rest of the drag leaves the next one alone.
    if (PlayingList.isEmpty() || SeekDragFile != FilesStarted)
        return;
    int seconds = scrlSoundFile->value();
    if (Wave1->WaveState() == 1) {
        // The file goes silent and restarts from the thumb one second later; a stopped file
        // reports no end, so the run waits for it.
        Seeking = true;
        tmrScrollDelay->start();
        tmrCountDown->stop();
        Wave1->setWaveCommand(4);
        Wave1->setWaveStartPosition(seconds * 1000);
    } else if (MP3Player1->Mp3Playing()) {
        MP3Player1->Mp3Seek(seconds * 1000);
        Sequencer->Reprepare();
    }
}

void frmJinglox::tmrScrollDelay_Timer() {
    int seconds = scrlSoundFile->value();
    Wave1->setWaveStartPosition(seconds * 1000);
    Wave1->setWaveCommand(1);
    tmrScrollDelay->stop();
    if (!PlayingList.isEmpty())
        tmrCountDown->start();
    Seeking = false;
    Sequencer->Reprepare();
}
