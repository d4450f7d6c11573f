// The cart runs: each cart's list played once, file after file, through the same controls, wait
// loop and transport as the AutoCart run, without logging, groups or chaining.
#include "frmjinglox.h"

#include "global.h"
#include "lengths.h"
#include "listrows.h"
#include "mp3control.h"
#include "playlog.h"
#include "wavecontrol.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

void frmJinglox::PlayCart(int cart) {
    struct Controls {
        QListWidget* list;
        QListWidget* twin;
        QPushButton* edit;
        QLabel* title;
        qint64 total;
        const char* playingList;
    };
    const Controls all[3] = {
        {lstCart1, lstCart1NoPath, cmdCart1Edit, lblCart1, Cart1Total, "cart1"},
        {lstCart2, lstCart2NoPath, cmdCart2Edit, lblCart2, Cart2Total, "cart2"},
        {lstCart3, lstCart3NoPath, cmdCart3Edit, lblCart3, Cart3Total, "cart3"},
    };
    const Controls& c = all[cart - 1];
    auto playCart = [this, cart] { PlayCart(cart); };
    if (!MayStartRun(false, playCart))
        return;

    c.list->setEnabled(false);
    c.twin->setEnabled(false);
    c.edit->setText("Add");
    PlayingList = c.playingList;
    setWindowTitle("Playing " + ListTitle(c.title) + "...");
    TotalRemaining = c.total;

    int index = 0;
    int selected = SelectedRow(c.list);
    if (StartWithSelected && selected >= 0) {
        index = selected;
        TotalRemaining -= ListTotalTime(c.list, selected);
        if (Exiting)
            return;
    }

    do {
        SelectRow(c.list, c.twin, index, true);
        const QString path = RowText(c.list, index);
        QString found;
        int length = 0;
        // Carts never write the day log; a file that cannot be played goes to ERROR.LOG.
        if (!CheckPlayFile(path, false, LogDir, &found) || !StartFile(found, false, &length)) {
            WriteErrorLog(LogDir, path);
            SelectRow(c.list, c.twin, index, false);
        } else {
            if (!tmrCountDown->isActive())
                tmrCountDown->start();
            ShowStatus("Playing: " + path);
            OnAirFileStarted(found, length);
            WaitResult result = WaitForFile();
            if (result == WaitResult::Exit)
                return;
            if (result == WaitResult::Stopped) {
                StopPressed = false;
                ShowStatus("Stopped.");
                break;
            }
            SelectRow(c.list, c.twin, index, false);
            TotalRemaining -= length;
        }
        ++index;
    } while (index <= c.list->count() - 1);

    ReleaseControlsAndDisplays();
    c.list->setEnabled(true);
    c.twin->setEnabled(true);
    c.edit->setText("Edit");
    PlayingList.clear();
    FinishRun();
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
