// The AutoCart run (Button1), the chain of runs that AutoSequence makes of it, the Play command,
// and what the window shows of any run. The run itself moves on by events (the end of a file,
// Skip, Stop, timers) through RunSequencer; nothing here waits, so a dialog opened on air
// leaves the programme going.
#include "frmjinglox.h"

#include "autocart.h"
#include "global.h"
#include "listrows.h"
#include "mp3control.h"
#include "playeroutput.h"
#include "runsequencer.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// Enables a timer without restarting it when it already runs; an interval of 0 means never.
void EnableTimer(QTimer* timer) {
    if (timer->interval() > 0 && !timer->isActive())
        timer->start();
}

QStringList RowTexts(QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

} // namespace

// ---- Shared steps ----------------------------------------------------------------------------

bool frmJinglox::MayStartRun(bool autoCart) {
    if (Wave1->WaveState() == 1 || MP3Player1->Mp3Playing())
        return false;
    // A paused file would otherwise be left behind under the new run: the run that paused it
    // ends as on Stop, and the new one starts.
    if (Wave1->WaveState() == 2)
        cmdStop_Click();
    // During a seek nothing plays, yet a new run would start beside the one under way. A cart
    // may fill the pause of a chain.
    return PlayingList.isEmpty() && !(autoCart && ChainActive);
}

void frmJinglox::ShowStatus(const QString& text) {
    StatusBar1->setPanelText(1, text);
    StatusBar1->setToolTip(text);
}

// The end steps every run shares: the controls let go of their files and the displays return
// to rest. A file that already began for the next run of the chain keeps playing.
void frmJinglox::ReleaseControlsAndDisplays() {
    if (!Sequencer->Carrying()) {
        Wave1->setWaveFileName(QString());
        MP3Player1->Mp3Close();
    }
    ShowStatus("Ready.");
    setWindowTitle("Jinglox");
    tmrCountDown->stop();
    lblTimeRemain->clear();
    lblTotalTime->clear();
    OnAirChanged();
}

frmJinglox::RunControls frmJinglox::PlayingControls() const {
    if (PlayingList == "cart1")
        return {lstCart1, lstCart1NoPath, cmdCart1Edit, lblCart1};
    if (PlayingList == "cart2")
        return {lstCart2, lstCart2NoPath, cmdCart2Edit, lblCart2};
    if (PlayingList == "cart3")
        return {lstCart3, lstCart3NoPath, cmdCart3Edit, lblCart3};
    return {lstAutoCart, lstAutoCartNoPath, cmdAutoCartEdit, lblAutoCart};
}

void frmJinglox::Run_EntrySelected(int index) {
    const RunControls c = PlayingControls();
    SelectRow(c.list, c.twin, index, true);
}

void frmJinglox::Run_EntryStarted(int /*index*/, const QString& path) {
    ++FilesStarted;
    TotalRemaining = float(Sequencer->TotalRemainingMs());
    const int length = Wave1->WaveState() != 4 ? Wave1->WaveLength() : MP3Player1->Mp3Length();
    scrlSoundFile->setMaximum(int(RoundHalfEven(length / 1000.0)));
    EnableTimer(tmrCountDown);
    ShowStatus("Playing: " + path);
    OnAirFileStarted(path, length);
}

void frmJinglox::Run_EntryDone(int index) {
    const RunControls c = PlayingControls();
    SelectRow(c.list, c.twin, index, false);
}

void frmJinglox::Run_Ended(bool played, bool stopped) {
    if (stopped)
        ShowStatus("Stopped.");
    if (PlayingList == "autocart")
        AutoCartRunEnded(played, stopped);
    else
        CartRunEnded();
}

void frmJinglox::Wave1_WaveDone() {
    Sequencer->FileEnded();
}

void frmJinglox::MP3Player1_Mp3Done() {
    Sequencer->FileEnded();
}

bool frmJinglox::IsOnAir() const {
    return !PlayingList.isEmpty() || ChainActive;
}

QString frmJinglox::NowPlayingPath() const {
    const int row = Sequencer->Active() ? Sequencer->Current() : -1;
    return row >= 0 ? RowText(PlayingControls().list, row) : QString();
}

QString frmJinglox::NextEntryPath() const {
    return Sequencer->NextPath();
}

// ---- The AutoCart run ------------------------------------------------------------------------

void frmJinglox::AutoCartRun() {
    lstAutoCart->setEnabled(false);
    lstAutoCartNoPath->setEnabled(false);
    cboGroupNum->setEnabled(false);
    setWindowTitle("Playing " + ListTitle(lblAutoCart) + "...");
    cmdAutoCartEdit->setText("Add");
    PlayingList = "autocart";
    ChainActive = true;
    SetOutputForPlayingList();
    if (ReadINI(IniFile, "AutoRecover", "AutoResume", "0") == "1")
        EnableTimer(tmrAutoResume);

    int first = 0;
    if (StartWithSelected || Resuming) {
        const int selected = SelectedRow(lstAutoCart);
        if (selected >= 0)
            first = selected;
    }
    qint64 startMs = 0;
    if (Resuming) {
        startMs = qint64(Val(ReadINI(ResumeFile, "AutoResume", "RecoverPosition", "")));
        scrlSoundFile->setValue(int(RoundHalfEven(startMs / 1000.0)));
    }
    // A resume is over with the start of its run: left standing, it would stop the sequence
    // after this group and send a later run into its first file at a stale position.
    Resuming = false;
    Sequencer->Begin({true, LoggingOn, LogDir, "autocart", AutoCartLoaded ? CurrentGroup : 0},
                     RowTexts(lstAutoCart), first, startMs);
}

void frmJinglox::AutoCartRunEnded(bool played, bool stopped) {
    ReleaseControlsAndDisplays();
    lstAutoCart->setEnabled(true);
    lstAutoCartNoPath->setEnabled(true);
    cboGroupNum->setEnabled(true);
    cmdAutoCartEdit->setText("Edit");
    PlayingList.clear();
    tmrAutoResume->stop();
    if (AutoCartLoaded && !stopped && !Exiting)
        LoadNextGroup();
    if (stopped)
        SequenceEnd = true;
    else if (!AutoCartLoaded)
        SequenceEnd = !ContinuousAutoSeq;
    StopPressed = false;
    ContinueChain(played);
}

void frmJinglox::ContinueChain(bool played) {
    // LoadNextGroup asks for the next run of the chain; without an AutoCart file the Play
    // command's Continuous AutoSequence repeats the list until Stop.
    const bool again = std::exchange(NextRunRequested, false) ||
                       (RepeatList && !SequenceEnd && chkAutoSeq->isChecked());
    if (Exiting || !again) {
        EndChain();
        return;
    }
    if (played) {
        AutoCartRun();
        return;
    }
    // Nothing could be played: a second passes before the next run, so that a chain of files
    // that are all missing does not spin.
    ChainPausing = true;
    tmrChainPause->start();
    OnAirChanged();
}

void frmJinglox::tmrChainPause_Timer() {
    tmrChainPause->stop();
    ChainPausing = false;
    if (Exiting)
        return;
    // Unticked meanwhile, or a cart took the pause: the chain ends here.
    if (!chkAutoSeq->isChecked() || !PlayingList.isEmpty()) {
        EndChain();
        return;
    }
    AutoCartRun();
}

void frmJinglox::EndChain() {
    tmrChainPause->stop();
    ChainActive = false;
    ChainPausing = false;
    RepeatList = false;
    OnAirChanged();
}

QStringList frmJinglox::FollowingEntries() const {
    if (PlayingList != "autocart" || !chkAutoSeq->isChecked())
        return {};
    if (!AutoCartLoaded)
        return RepeatList && ContinuousAutoSeq ? RowTexts(lstAutoCart) : QStringList();
    // The group LoadNextGroup will load: the next one, or group 1 after the last one when the
    // sequence is continuous.
    // A sequence that has ended (Stop, or the end without the loop) hands over to nothing.
    GroupReadResult r = ReadAutoCartGroup(AutoCartFile, CurrentGroup + 1);
    if (r.Status == GroupReadResult::Found)
        return SequenceEnd ? QStringList() : r.Entries;
    if (r.Status == GroupReadResult::NotInFile && ContinuousAutoSeq && CurrentGroup >= 1)
        r = ReadAutoCartGroup(AutoCartFile, 1);
    return r.Status == GroupReadResult::Found ? r.Entries : QStringList();
}

void frmJinglox::Button1() {
    if (!MayStartRun(true))
        return;
    Sequencer->ForgetUnplayable();
    RepeatList = false;
    AutoCartRun();
}

void frmJinglox::cmdAutoCartPlay_Click() {
    if (!MayStartRun(true))
        return;
    Sequencer->ForgetUnplayable();
    SequenceEnd = false;
    RepeatList = true;
    AutoCartRun();
}
