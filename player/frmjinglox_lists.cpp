#include "frmjinglox.h"

#include "deck.h"

#include "global.h"
#include "lengths.h"
#include "listrows.h"
#include "msgbox.h"
#include "statusbar.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <cmath>

frmJinglox::ListPair frmJinglox::PairOf(QListWidget* full) {
    if (full == lstCart1)
        return {lstCart1NoPath, "cart1", &Cart1Total, lblCart1Total};
    if (full == lstCart2)
        return {lstCart2NoPath, "cart2", &Cart2Total, lblCart2Total};
    if (full == lstCart3)
        return {lstCart3NoPath, "cart3", &Cart3Total, lblCart3Total};
    return {lstAutoCartNoPath, "autocart", &AutoCartTotal, lblAutoCartTotal};
}

void frmJinglox::List_Click(QListWidget* fullPathList) {
    const ListPair p = PairOf(fullPathList);
    const int index = fullPathList->currentRow();
    // An entry that is current without being selected (the list only got the focus) is none.
    if (index < 0 || index >= fullPathList->count() || !fullPathList->item(index)->isSelected()) {
        if (p.twin->currentRow() != -1)
            p.twin->setCurrentRow(-1);
        return;
    }
    const QString path = fullPathList->item(index)->text();
    fullPathList->setToolTip(path);
    p.twin->setToolTip(path);
    if (p.twin->currentRow() != index)
        p.twin->setCurrentRow(index);
    // A playing list keeps the player's own status texts.
    if (deck->PlayingList == p.playingName)
        return;
    const qint64 length = std::llround(GetFileLength(path) * 1000) - CueTrimMs({path});
    const qint64 subtotal = OnAirTotalMs(Rows(fullPathList, index + 1));
    StatusBar1->setPanelText(2, "File:" + FormatTime(length / 1000.0) +
                                    "   Subtotal:" + FormatTime(subtotal / 1000.0));
}

void frmJinglox::List_DblClick(QListWidget* fullPathList) {
    const ListPair p = PairOf(fullPathList);
    const int index = fullPathList->currentRow();
    // Nothing selected (an empty list): nothing to ask about or remove.
    if (index < 0 || index >= fullPathList->count())
        return;
    const QString path = fullPathList->item(index)->text();
    if (MsgBox("Remove " + path + NewLine + "Are you sure?", vbYesNo | vbQuestion) != vbYes)
        return;
    // The question let other events run: remove the entry that was asked about.
    const int now = fullPathList->currentRow();
    if (now < 0 || now >= fullPathList->count() || fullPathList->item(now)->text() != path)
        return;
    // Nothing stays selected, as after a removal by hand.
    fullPathList->setCurrentRow(-1);
    if (now < p.twin->count())
        delete p.twin->takeItem(now);
    delete fullPathList->takeItem(now);
    fullPathList->setToolTip(QString());
    p.twin->setToolTip(QString());
    *p.total = OnAirTotalMs(Rows(fullPathList, fullPathList->count()));
    p.totalLabel->setText(FormatTime(*p.total / 1000.0));
    RequestAutoSave();
}

void frmJinglox::mnuViewShowPaths_Click() {
    if (mnuViewShowPaths->isChecked())
        ShowPaths("0");
    else
        ShowPaths("1");
}
