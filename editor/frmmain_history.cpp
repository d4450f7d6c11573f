// Undo and Redo of the document's edits, and moving an entry up or down in its group.
#include "frmmain.h"

#include <QAction>
#include <QListWidget>
#include <QSignalBlocker>

namespace {
// What a save writes: the groups of the document without an empty last group (a save drops it).
QStringList SavedContent(const QStringList& groups, qint16 highestGroup) {
    QStringList content = groups.mid(1, highestGroup);
    while (content.size() > 1 && content.last().isEmpty())
        content.removeLast();
    return content;
}
} // namespace

frmMain::DocumentState frmMain::CurrentState() const {
    return {Groups.mid(0, HighestGroup + 1), HighestGroup, GroupNumber,
            lstGroup->currentItem() && lstGroup->currentItem()->isSelected()
                ? lstGroup->currentRow()
                : -1};
}

void frmMain::NoteCleanState() {
    // The caption shows no "*" right after a file was opened or saved, or a new document made:
    // the document as it stands is then the one on disk.
    if (!IsModified())
        cleanContent_ = SavedContent(Groups, HighestGroup);
}

void frmMain::RememberEdit(const DocumentState& before) {
    // Nothing changed: a question answered No, a group only looked at, or an empty last group
    // made or dropped by moving through the groups.
    if (SavedContent(before.groups, before.highestGroup) == SavedContent(Groups, HighestGroup))
        return;
    undo_.append(before);
    redo_.clear();
    UpdateHistoryActions();
}

void frmMain::ClearHistory() {
    undo_.clear();
    redo_.clear();
    UpdateHistoryActions();
}

void frmMain::UpdateHistoryActions() {
    mnuEditUndo->setEnabled(!undo_.isEmpty());
    mnuEditRedo->setEnabled(!redo_.isEmpty());
}

void frmMain::RestoreState(const DocumentState& state) {
    Groups = state.groups;
    HighestGroup = state.highestGroup;
    GroupNumber = state.groupNumber;
    RefreshSelector();
    ShowSelectorNumber(GroupNumber);
    LoadList(GroupNumber);
    if (Exiting)
        return;
    if (state.row >= 0 && state.row < lstGroup->count())
        lstGroup->setCurrentRow(state.row);
    // The "*" says whether the document now differs from its file.
    const bool modified = SavedContent(Groups, HighestGroup) != cleanContent_;
    if (modified)
        SetModified();
    else if (IsModified())
        setWindowTitle(windowTitle().chopped(1));
}

// Undo takes a state from the undo stack and leaves the present one for Redo, and Redo the
// reverse.
void frmMain::StepHistory(QList<DocumentState>& from, QList<DocumentState>& to) {
    if (loading_ || from.isEmpty())
        return;
    NoteCleanState();
    to.append(CurrentState());
    RestoreState(from.takeLast());
    UpdateHistoryActions();
}

void frmMain::mnuEditUndo_Click() {
    StepHistory(undo_, redo_);
}

void frmMain::mnuEditRedo_Click() {
    StepHistory(redo_, undo_);
}

void frmMain::MoveEntry(int step) {
    const int row = CurrentState().row;
    const int to = row + step;
    if (loading_ || row < 0 || to < 0 || to >= lstGroup->count())
        return;
    const DocumentState before = BeginEdit();
    {
        const QSignalBlocker b1(lstGroup), b2(lstGroupNoPath);
        for (QListWidget* list : {lstGroup, lstGroupNoPath})
            list->insertItem(to, list->takeItem(row));
    }
    // The moved entry stays selected, in both lists, and the subtotal follows it.
    lstGroup->setCurrentRow(to);
    ListToArray();
    SetModified();
    RememberEdit(before);
}

void frmMain::mnuEditMoveUp_Click() {
    MoveEntry(-1);
}

void frmMain::mnuEditMoveDown_Click() {
    MoveEntry(1);
}

frmMain::DocumentState frmMain::BeginEdit() {
    NoteCleanState();
    return CurrentState();
}
