// The AutoCart run (Button1), the chain of runs that AutoSequence makes of it, the Play command,
// and the steps that the AutoCart and the cart runs share: the start of a file and the wait loop.
#include "frmjinglox.h"

#include "events.h"
#include "global.h"
#include "lengths.h"
#include "listrows.h"
#include "mp3control.h"
#include "playlog.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <utility>

namespace {

// Enables a timer without restarting it when it already runs; an interval of 0 means never.
void EnableTimer(QTimer* timer) {
    if (timer->interval() > 0 && !timer->isActive())
        timer->start();
}

} // namespace

// ---- Shared steps ----------------------------------------------------------------------------

bool frmJinglox::MayStartRun(bool autoCart, const std::function<void()>& retry) {
    if (Wave1->WaveState() == 1 || MP3Player1->Mp3Playing())
        return false;
    if (Wave1->WaveState() == 2) {
        // A paused file would otherwise be left behind under the new run: the run that paused it
        // ends as on Stop, and the request is carried out once that run has ended.
        bool runWaits = !PlayingList.isEmpty();
        cmdStop_Click();
        if (runWaits) {
            RunAfterStop = retry;
            return false;
        }
    }
    // Between two files of a run, during a seek, or between the runs of a chain, nothing plays,
    // yet a new run would nest inside the one under way. A cart may fill the gap of a chain.
    return PlayingList.isEmpty() && !(autoCart && ChainActive);
}

bool frmJinglox::StartFile(const QString& path, bool mayResume, int* lengthMs) {
    SetOutputForPlayingList();
    const QString kind = AudioKind(path);
    auto resumePosition = [this]() {
        Resuming = false;
        int position = int(Val(ReadINI(ResumeFile, "AutoResume", "RecoverPosition", "")));
        scrlSoundFile->setValue(int(RoundHalfEven(position / 1000.0)));
        return position;
    };
    if (kind == "WAV") {
        if (Wave1->setWaveFileName(path))
            return false;
        *lengthMs = Wave1->WaveLength();
        scrlSoundFile->setMaximum(int(RoundHalfEven(*lengthMs / 1000.0)));
        if (mayResume && Resuming)
            Wave1->setWaveStartPosition(resumePosition());
        Wave1->setWaveCommand(1);
        return true;
    }
    if (kind == "MP3") {
        if (MP3Player1->Mp3Open(path))
            return false;
        *lengthMs = MP3Player1->Mp3Length();
        scrlSoundFile->setMaximum(int(RoundHalfEven(*lengthMs / 1000.0)));
        if (mayResume && Resuming) {
            int position = resumePosition();
            MP3Player1->Mp3Play();
            Delay(1);
            MP3Player1->Mp3Seek(position);
        } else {
            MP3Player1->Mp3Play();
        }
        return true;
    }
    return false;
}

frmJinglox::WaitResult frmJinglox::WaitForFile() {
    for (;;) {
        ProcessEventsAndWait(5);
        if (Exiting)
            return WaitResult::Exit;
        if (StopPressed)
            return WaitResult::Stopped;
        if (Wave1->WaveState() == 4 && !MP3Player1->Mp3Playing() && !Seeking)
            return WaitResult::Done;
    }
}

void frmJinglox::ShowStatus(const QString& text) {
    StatusBar1->setPanelText(1, text);
    StatusBar1->setToolTip(text);
}

// The end steps every run shares: the controls let go of their files and the displays return
// to rest.
void frmJinglox::ReleaseControlsAndDisplays() {
    Wave1->setWaveFileName(QString());
    MP3Player1->Mp3Close();
    ShowStatus("Ready.");
    setWindowTitle("Jinglox");
    tmrCountDown->stop();
    lblTimeRemain->clear();
    lblTotalTime->clear();
    OnAirChanged();
}

void frmJinglox::FinishRun() {
    if (RunAfterStop)
        QTimer::singleShot(0, this, std::exchange(RunAfterStop, {}));
}

// ---- The AutoCart run ------------------------------------------------------------------------

bool frmJinglox::AutoCartRun() {
    lstAutoCart->setEnabled(false);
    lstAutoCartNoPath->setEnabled(false);
    cboGroupNum->setEnabled(false);
    setWindowTitle("Playing " + ListTitle(lblAutoCart) + "...");
    TotalRemaining = AutoCartTotal;
    cmdAutoCartEdit->setText("Add");
    PlayingList = "autocart";
    if (ReadINI(IniFile, "AutoRecover", "AutoResume", "0") == "1")
        EnableTimer(tmrAutoResume);
    if (LoggingOn)
        WriteLogEntry(LogDir, QString(), 1);

    int index = 0;
    if (StartWithSelected || Resuming) {
        int selected = SelectedRow(lstAutoCart);
        if (selected >= 0) {
            index = selected;
            TotalRemaining -= ListTotalTime(lstAutoCart, selected);
            if (Exiting)
                return false;
        }
    }

    bool played = false;
    QStringList unplayable;
    // A file is recorded as not played once while runs in a row find nothing to play.
    auto recordUnplayable = [&](const QString& path, bool dayLogHasIt) {
        if (!UnplayableRecorded.contains(path)) {
            if (!LoggingOn)
                WriteErrorLog(LogDir, path);
            else if (!dayLogHasIt)
                WriteLogEntry(LogDir, path, 4);
        }
        unplayable << path;
    };
    do {
        SelectRow(lstAutoCart, lstAutoCartNoPath, index, true);
        const QString path = RowText(lstAutoCart, index);
        QString found;
        int length = 0;
        if (!CheckPlayFile(path, LoggingOn && !UnplayableRecorded.contains(path), LogDir, &found)) {
            // Absent, or the lookup failed (then the day log already says so).
            recordUnplayable(path, true);
        } else if (!StartFile(found, true, &length)) {
            // Not audio that can be played: it must not be logged as played.
            recordUnplayable(path, false);
        } else {
            played = true;
            if (LoggingOn)
                WriteLogEntry(LogDir, path, 3);
            EnableTimer(tmrCountDown);
            ShowStatus("Playing: " + path);
            OnAirFileStarted(found, length);
            WaitResult result = WaitForFile();
            if (result == WaitResult::Exit)
                return played;
            if (result == WaitResult::Stopped) {
                ShowStatus("Stopped.");
                break;
            }
            SelectRow(lstAutoCart, lstAutoCartNoPath, index, false);
            TotalRemaining -= length;
        }
        ++index;
    } while (index <= lstAutoCart->count() - 1);

    // A resume that found nothing to start is over with this run: left standing, it would stop
    // the sequence after this group and send a later run into its first file at a stale position.
    Resuming = false;
    if (played)
        UnplayableRecorded.clear();
    else
        UnplayableRecorded << unplayable;

    if (LoggingOn)
        WriteLogEntry(LogDir, QString(), 2);
    ReleaseControlsAndDisplays();
    lstAutoCart->setEnabled(true);
    lstAutoCartNoPath->setEnabled(true);
    cboGroupNum->setEnabled(true);
    cmdAutoCartEdit->setText("Edit");
    PlayingList.clear();
    tmrAutoResume->stop();
    if (AutoCartLoaded && !StopPressed) {
        LoadNextGroup();
        if (Exiting)
            return played;
    }
    if (StopPressed)
        SequenceEnd = true;
    else if (!AutoCartLoaded)
        SequenceEnd = !ContinuousAutoSeq;
    StopPressed = false;
    FinishRun();
    return played;
}

bool frmJinglox::PauseBetweenRuns() {
    ChainPausing = true;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000 && !Exiting && !StopPressed && chkAutoSeq->isChecked())
        ProcessEventsAndWait(int(1000 - waited.elapsed()));
    ChainPausing = false;
    if (Exiting)
        return false;
    if (StopPressed) {
        // Stop while the chain waits ends it as Stop in a run would.
        StopPressed = false;
        SequenceEnd = true;
        return false;
    }
    return chkAutoSeq->isChecked();
}

bool frmJinglox::AutoCartChain() {
    struct Active {
        bool& flag;
        explicit Active(bool& f) : flag(f) { flag = true; }
        ~Active() { flag = false; }
    } active(ChainActive);

    // LoadNextGroup asks for the next run by setting NextRunRequested; it starts here, after
    // the finished run has ended, so that a chain of any length keeps a flat stack.
    bool played = false;
    NextRunRequested = false;
    for (;;) {
        played = AutoCartRun();
        if (Exiting || !NextRunRequested)
            break;
        NextRunRequested = false;
        if (!played && !PauseBetweenRuns())
            break;
    }
    NextRunRequested = false;
    return played;
}

void frmJinglox::Button1() {
    if (!MayStartRun(true, [this] { Button1(); }))
        return;
    UnplayableRecorded.clear();
    AutoCartChain();
}

void frmJinglox::cmdAutoCartPlay_Click() {
    if (!MayStartRun(true, [this] { cmdAutoCartPlay_Click(); }))
        return;
    UnplayableRecorded.clear();
    SequenceEnd = false;
    bool played = AutoCartChain();
    // Without an AutoCart file, Continuous AutoSequence repeats the list until Stop.
    while (!Exiting && !SequenceEnd && chkAutoSeq->isChecked()) {
        if (!played) {
            ChainActive = true;
            bool goOn = PauseBetweenRuns();
            ChainActive = false;
            if (!goOn)
                break;
        }
        if (Wave1->WaveState() != 4 || MP3Player1->Mp3Playing())
            break;
        played = AutoCartChain();
    }
}
