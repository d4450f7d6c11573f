// The commands of the runs (Play, the carts, Pause, Skip, Stop, seek), forwarded to the deck,
// and what the window shows of the deck's state: captions, status, countdowns, the position bar,
// the playing list's selection and its controls.
#include "frmjinglox.h"

#include "deck.h"
#include "listrows.h"
#include "statusbar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

Deck::List ListOf(QListWidget* list, const QString& title) {
    Deck::List l;
    for (int i = 0; i < list->count(); ++i)
        l.entries << list->item(i)->text();
    l.selected = SelectedRow(list);
    l.title = title;
    return l;
}

} // namespace

frmJinglox::RunControls frmJinglox::ListControls(const QString& list) const {
    if (list == "cart1")
        return {lstCart1, lstCart1NoPath, cmdCart1Edit, lblCart1};
    if (list == "cart2")
        return {lstCart2, lstCart2NoPath, cmdCart2Edit, lblCart2};
    if (list == "cart3")
        return {lstCart3, lstCart3NoPath, cmdCart3Edit, lblCart3};
    return {lstAutoCart, lstAutoCartNoPath, cmdAutoCartEdit, lblAutoCart};
}

void frmJinglox::ShowStatus(const QString& text) {
    StatusBar1->setPanelText(1, text);
    StatusBar1->setToolTip(text);
}

// ---- Commands ----------------------------------------------------------------------------------

void frmJinglox::Button1() {
    deck->PlayAutoCart(ListOf(lstAutoCart, ListTitle(lblAutoCart)),
                       {AutoCartLoaded ? AutoCartFile : QString(), CurrentGroup}, false);
}

void frmJinglox::cmdAutoCartPlay_Click() {
    deck->PlayAutoCart(ListOf(lstAutoCart, ListTitle(lblAutoCart)),
                       {AutoCartLoaded ? AutoCartFile : QString(), CurrentGroup}, true);
}

void frmJinglox::PlayCart(int cart) {
    const RunControls c = ListControls(QStringLiteral("cart%1").arg(cart));
    deck->PlayCart(cart, ListOf(c.list, ListTitle(c.title)));
}

void frmJinglox::PlayCart1() {
    PlayCart(1);
}
void frmJinglox::PlayCart2() {
    PlayCart(2);
}
void frmJinglox::PlayCart3() {
    PlayCart(3);
}

void frmJinglox::cmdCart1Play_Click() {
    if (lstCart1->count() > 0)
        PlayCart1();
}
void frmJinglox::cmdCart2Play_Click() {
    if (lstCart2->count() > 0)
        PlayCart2();
}
void frmJinglox::cmdCart3Play_Click() {
    if (lstCart3->count() > 0)
        PlayCart3();
}

void frmJinglox::cmdPause_Click() {
    deck->Pause();
}

void frmJinglox::cmdSkip_Click() {
    deck->Skip();
}

void frmJinglox::cmdStop_Click() {
    deck->Stop();
}

void frmJinglox::scrlSoundFile_Scroll() {
    deck->Seek(scrlSoundFile->value());
}

bool frmJinglox::IsOnAir() const {
    return deck->IsOnAir();
}

// ---- Rendering ---------------------------------------------------------------------------------

void frmJinglox::Deck_StateChanged(const DeckState& s) {
    // Shown when the deck's text changes, so that what the window says meanwhile (dead air, a
    // failed save) stays until the deck has news.
    if (s.status != RenderedStatus) {
        RenderedStatus = s.status;
        ShowStatus(s.status);
    }
    // A log that cannot be written is told beside what plays, until a line reaches it again.
    if (lblLogTrouble->toolTip() != s.logTrouble) {
        lblLogTrouble->setToolTip(s.logTrouble);
        lblLogTrouble->setVisible(!s.logTrouble.isEmpty());
    }
    if (windowTitle() != s.caption)
        setWindowTitle(s.caption);
    lblTimeRemain->setText(s.fileLeft);
    lblTotalTime->setText(s.totalLeft);
    cmdPause->setText(s.pauseCaption);
    mnuPlayPause->setText(s.pauseCaption);
    {
        // The bar follows the deck; only the operator dragging the thumb seeks, also when the
        // thumb is held down while the bar moves under it.
        const QSignalBlocker noSeek(scrlSoundFile);
        if (scrlSoundFile->maximum() != s.scrollMaximum && !s.playingList.isEmpty())
            scrlSoundFile->setMaximum(s.scrollMaximum);
        if (!scrlSoundFile->isSliderDown() || s.playingList.isEmpty())
            scrlSoundFile->setValue(s.scrollValue);
    }

    // The playing list's controls are disabled while it plays; its Edit button adds.
    if (s.playingList != shownPlaying_) {
        if (!shownPlaying_.isEmpty()) {
            const RunControls c = ListControls(shownPlaying_);
            c.list->setEnabled(true);
            c.twin->setEnabled(true);
            c.edit->setText("Edit");
            if (shownPlaying_ == "autocart")
                cboGroupNum->setEnabled(true);
        }
        if (!s.playingList.isEmpty()) {
            const RunControls c = ListControls(s.playingList);
            c.list->setEnabled(false);
            c.twin->setEnabled(false);
            c.edit->setText("Add");
            if (s.playingList == "autocart")
                cboGroupNum->setEnabled(false);
        }
        shownPlaying_ = s.playingList;
    }

    // A cart over the AutoCart run shows its own time left on its title label, and its entry
    // selected in its list.
    if (s.overList != shownOver_) {
        if (!shownOver_.isEmpty()) {
            const RunControls c = ListControls(shownOver_);
            c.title->setText(overTitle_);
            SelectRow(c.list, c.twin, shownOverRow_, false);
            shownOverRow_ = -1;
        }
        if (!s.overList.isEmpty())
            overTitle_ = ListControls(s.overList).title->text();
        shownOver_ = s.overList;
    }
    if (!s.overList.isEmpty() && s.overRow != shownOverRow_) {
        const RunControls c = ListControls(s.overList);
        if (s.overRow >= 0)
            SelectRow(c.list, c.twin, s.overRow, true);
        else
            SelectRow(c.list, c.twin, shownOverRow_, false);
        shownOverRow_ = s.overRow;
    }
    if (!s.overList.isEmpty()) {
        QLabel* title = ListControls(s.overList).title;
        const QString text = s.overLeft.isEmpty() ? overTitle_ : overTitle_ + " " + s.overLeft;
        if (title->text() != text)
            title->setText(text);
    }

    // The run's entry is selected in both lists of the list it plays.
    if (!s.playingList.isEmpty() && s.playingList != shownList_) {
        shownList_ = s.playingList;
        shownRow_ = -1;
    }
    if (!s.playingList.isEmpty() && s.selectedRow != shownRow_) {
        const RunControls c = ListControls(shownList_);
        if (s.selectedRow >= 0)
            SelectRow(c.list, c.twin, s.selectedRow, true);
        else
            SelectRow(c.list, c.twin, shownRow_, false);
        shownRow_ = s.selectedRow;
    }

    // A stopped run leaves no file behind for the next run's first moments to show.
    if (s.playingList.isEmpty())
        OnAirFile = OnAir();
    if (s.filesStarted != shownStarts_) {
        shownStarts_ = s.filesStarted;
        shownOnAir_ = s;
        OnAirFileStarted(s.path, int(s.lengthMs));
        return;
    }
    TakeOnAirNames(s);
    // The countdown's figures alone are no change of what is on air.
    DeckState onAir = s;
    onAir.fileLeft.clear();
    onAir.totalLeft.clear();
    onAir.scrollValue = 0;
    onAir.positionMs = shownOnAir_.positionMs;
    if (onAir != shownOnAir_) {
        shownOnAir_ = onAir;
        OnAirChanged();
    }
}
