#pragma once
// Entry access of a list pair as the runs use it: the full-path list and its name-only twin are
// selected together.
#include <QListWidget>
#include <QString>
#include <QStringList>

// Selects (only) entry row of both lists, or clears its selection. A cleared entry stops being
// the current one as well: a list raises its Click handling only when its current entry changes,
// so a later click on that entry must be a change again.
inline void SelectRow(QListWidget* list, QListWidget* twin, int row, bool on) {
    for (QListWidget* l : {list, twin}) {
        if (!l || row < 0 || row >= l->count())
            continue;
        if (on)
            l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        else if (l->currentRow() == row)
            l->setCurrentRow(-1, QItemSelectionModel::Clear);
        else
            l->item(row)->setSelected(false);
    }
}

// Index of the selected entry, -1 when none is selected.
inline int SelectedRow(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

// The texts of the first n entries of a list.
inline QStringList Rows(QListWidget* list, int n) {
    QStringList rows;
    for (int i = 0; i < n && i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Text of an entry, empty when there is no such entry.
inline QString RowText(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    return item ? item->text() : QString();
}
