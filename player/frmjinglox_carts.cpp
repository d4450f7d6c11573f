// The cart runs: each cart's list played once, file after file, through the same controls,
// sequencer and transport as the AutoCart run, without logging, groups or chaining.
#include "frmjinglox.h"

#include "listrows.h"
#include "runsequencer.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

void frmJinglox::PlayCart(int cart) {
    if (!MayStartRun(false)) {
        // The AutoCart list has the output; the operator is told why nothing happens.
        if (PlayingList == "autocart")
            ShowStatus("Cart not started: the AutoCart list is playing.");
        return;
    }
    static const char* const names[3] = {"cart1", "cart2", "cart3"};
    PlayingList = names[cart - 1];
    SetOutputForPlayingList();
    const RunControls c = PlayingControls();
    c.list->setEnabled(false);
    c.twin->setEnabled(false);
    c.edit->setText("Add");
    setWindowTitle("Playing " + ListTitle(c.title) + "...");

    int first = 0;
    const int selected = SelectedRow(c.list);
    if (StartWithSelected && selected >= 0)
        first = selected;
    QStringList entries;
    for (int i = 0; i < c.list->count(); ++i)
        entries << c.list->item(i)->text();
    Sequencer->Begin({false, false, LogDir, PlayingList, 0}, entries, first, 0);
}

void frmJinglox::CartRunEnded() {
    const RunControls c = PlayingControls();
    ReleaseControlsAndDisplays();
    c.list->setEnabled(true);
    c.twin->setEnabled(true);
    c.edit->setText("Edit");
    PlayingList.clear();
    StopPressed = false;
    OnAirChanged();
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
