// The document in memory and everything that changes it or moves through it.
#include "frmmain.h"

#include "decodedlength.h"
#include "autocart.h"
#include "events.h"
#include "global.h"
#include "lengths.h"
#include "msgbox.h"
#include "statusbar.h"
#include "textcodec.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

namespace {
// The selected row, or -1 when no entry is selected.
int SelectedRow(const QListWidget* list) {
    QListWidgetItem* item = list->currentItem();
    // Qt keeps a current item even when nothing is highlighted, so the selection is tested as
    // well.
    return item && item->isSelected() ? list->row(item) : -1;
}

// The entries of a group's text: the text up to each CR LF; text after the last one is ignored.
QStringList EntriesOf(const QString& groupText) {
    // The split gives one piece more than there are separators: two entries, each ended by CR LF,
    // give three pieces, the last one empty. Removing the last piece leaves the two, and an empty
    // group text leaves no entries.
    QStringList entries = groupText.split(NewLine);
    entries.removeLast();
    return entries;
}

// A file that is missing or cannot be read counts 0 (the editor's GetFileLength does not look
// for the file itself).
double LengthIfExists(const QString& path) {
    return FileExists(path) ? GetFileLength(path, LengthCopy::Editor) : 0.0;
}

void ClearSelection(QListWidget* list) {
    list->setCurrentRow(-1);
    list->clearSelection();
}
} // namespace

// LoadList turns these commands off while it fills the lists and on again once they are whole.
void frmMain::SetEditingEnabled(bool on) {
    const std::initializer_list<QWidget*> controls{cmdAdd,         cmdAddBefore, cmdRemove,
                                                   cboGroupNumber, cmdNext,      cmdPrevious};
    // A disabled control hands the focus on: the one that had it gets it back afterwards, so
    // that choosing groups with the arrow keys stays on the group selector.
    if (!on && std::find(controls.begin(), controls.end(), focusWidget()) != controls.end())
        focusBeforeLoading_ = focusWidget();
    for (QWidget* w : controls)
        w->setEnabled(on);
    for (QAction* a : {mnuFileNew, mnuOpen, mnuSave, mnuFileSaveAs})
        a->setEnabled(on);
    // The controls are enabled by now, which matters because Qt gives a disabled widget no focus.
    if (on && focusBeforeLoading_) {
        focusBeforeLoading_->setFocus(Qt::OtherFocusReason);
        focusBeforeLoading_ = nullptr;
    }
}

// Fills both lists from the group's text in Groups and adds up its playing time. GroupNumber must
// already equal group, because ListToArray stores under GroupNumber. Events run between entries,
// so other handlers can be entered before this returns; they test loading_ for that reason.
void frmMain::LoadList(qint16 group) {
    StatusBar1->setPanelText(2, "Wait... Loading.");
    GroupTime = 0;
    // Nothing may store or change the lists while they are only partly filled.
    loading_ = true;
    SetEditingEnabled(false);
    lblGroupTime->clear();
    {
        // Both lists change with their signals blocked, so no selection handler sees one list
        // changed and the other not yet. Row i must mean the same entry in both.
        const QSignalBlocker b1(lstGroup), b2(lstGroupNoPath);
        lstGroup->clear();
        lstGroupNoPath->clear();
    }

    bool removed = false;
    for (const QString& entry : EntriesOf(Groups.value(group))) {
        bool keep = true;
        if (FileExists(entry)) {
            GroupTime += GetFileLength(entry, LengthCopy::Editor);
            lblGroupTime->setText(FormatTimeTenths(GroupTime));
        } else if (MsgBox("The file " + entry + " does not exist!" + NewLine +
                              "Do you want this file removed?" + NewLine +
                              "Times will not be accurate if you don't remove it!",
                          vbYesNo, EditorTitle) == vbYes) {
            keep = false;
            removed = true;
            SetModified();
        }
        // A missing file the operator keeps is listed like the others but adds nothing to
        // GroupTime.
        if (keep) {
            const QSignalBlocker b1(lstGroup), b2(lstGroupNoPath);
            lstGroup->addItem(entry);
            lstGroupNoPath->addItem(FilePart(entry));
        }
        // Lets the window repaint and react between entries. ExitApp may run in here and set
        // Exiting; the return then leaves loading_ set and the commands disabled, as the program
        // is ending.
        DoEvents();
        if (Exiting)
            return;
    }

    loading_ = false;
    // The entries left out belong to the document only once they are stored.
    if (removed)
        ListToArray();
    SetEditingEnabled(true);
    StatusBar1->setPanelText(2, "Ready.");
}

// Rebuilds the shown group's text from lstGroup, which holds the full paths; lstGroupNoPath has
// only the names. The list must be complete and GroupNumber must still be its group, or another
// group's text is overwritten. An empty list stores an empty text.
void frmMain::ListToArray() {
    QString text;
    for (int i = 0; i < lstGroup->count(); ++i)
        text += lstGroup->item(i)->text() + NewLine;
    // Index GroupNumber must exist before it is assigned: for group 3, a list of two elements
    // grows to four.
    while (Groups.size() <= GroupNumber)
        Groups.append(QString());
    Groups[GroupNumber] = text;
}

void frmMain::cmdAdd_Click() {
    const QString path = FileToAdd();
    if (loading_ || path.isEmpty() || !AcceptForList(path, EditorTitle))
        return;
    // Taken before the lists or Groups change, since this is the state Undo returns to.
    // RememberEdit comes last, when the new text is stored.
    const DocumentState before = BeginEdit();
    {
        const QSignalBlocker b1(lstGroup), b2(lstGroupNoPath);
        lstGroup->addItem(path);
        lstGroupNoPath->addItem(FilePart(path));
    }
    ListToArray();
    // FileTime was measured by File1_Click, so the file is not measured again here.
    GroupTime += FileTime;
    lblGroupTime->setText(FormatTimeTenths(GroupTime));
    SetModified();
    RememberEdit(before);
}

void frmMain::File1_DblClick() {
    cmdAdd_Click();
}

void frmMain::cmdAddBefore_Click() {
    const QString path = FileToAdd();
    if (loading_ || path.isEmpty())
        return;
    const int row = SelectedRow(lstGroup);
    if (row < 0) {
        MsgBox("Select the file you want this added in front of!", vbOKOnly, EditorTitle);
        return;
    }
    if (!AcceptForList(path, EditorTitle))
        return;
    const DocumentState before = BeginEdit();
    {
        // The selected entry moves down with its twin and stays selected.
        const QSignalBlocker b1(lstGroup), b2(lstGroupNoPath);
        lstGroupNoPath->insertItem(row, FilePart(path));
        // With row 2 selected, the new entry becomes row 2 and the selected one row 3.
        lstGroup->insertItem(row, path);
    }
    ListToArray();
    GroupTime += FileTime;
    lblGroupTime->setText(FormatTimeTenths(GroupTime));
    SetModified();
    RememberEdit(before);
}

void frmMain::cmdRemove_Click() {
    const int row = SelectedRow(lstGroup);
    if (loading_ || row < 0)
        return;
    // Refuses to empty a group that has others after it. The last group may be emptied; Previous
    // or the selector drops it on leaving.
    if (lstGroup->count() == 1 && GroupNumber < HighestGroup) {
        MsgBox("You can't remove all items from this group!", vbOKOnly, EditorTitle);
        return;
    }
    const QString entry = lstGroup->item(row)->text();
    if (MsgBox("Remove file: " + entry, vbYesNo | vbQuestion | vbDefaultButton2,
               "Confirm Remove") != vbYes)
        return;
    const DocumentState before = BeginEdit();
    // A missing file counts 0 here just as it did in LoadList.
    GroupTime -= LengthIfExists(entry);
    lblGroupTime->setText(FormatTimeTenths(GroupTime));
    {
        const QSignalBlocker b1(lstGroup), b2(lstGroupNoPath);
        // takeItem hands the item over to the caller, which must delete it.
        delete lstGroupNoPath->takeItem(row);
        delete lstGroup->takeItem(row);
        // Qt would make a neighbouring entry current, and a second Remove would then act on an
        // entry nobody chose.
        ClearSelection(lstGroupNoPath);
        ClearSelection(lstGroup);
    }
    // Marks the caption before the check below, so that chopped(1) has the "*" to take off.
    SetModified();
    if (lstGroup->count() == 0) {
        lblGroupTime->clear();
        // An emptied one-group document counts as unchanged.
        if (GroupNumber == 1)
            setWindowTitle(windowTitle().chopped(1));
    }
    ListToArray();
    RememberEdit(before);
}

void frmMain::lstGroup_DblClick() {
    cmdRemove_Click();
}

void frmMain::ShowSelectorNumber(qint16 group) {
    cboGroupNumber->setCurrentIndex(cboGroupNumber->findText(QString::number(group)));
}

// The caller makes sure the last group is shown and empty, and then moves GroupNumber off it. The
// element stays in Groups but, lying above HighestGroup, no longer counts.
void frmMain::DropEmptyLastGroup() {
    HighestGroup = qint16(HighestGroup - 1);
    cboGroupNumber->removeItem(cboGroupNumber->count() - 1);
}

void frmMain::cmdNext_Click() {
    if (loading_ || lstGroup->count() == 0)
        return;
    if (GroupNumber == 999) {
        MsgBox("999 is the maximum number of groups allowed!", vbOKOnly, EditorTitle);
        return;
    }
    const DocumentState before = BeginEdit();
    // On group 3 of 3, Groups grows to at least five elements (0 to 4), HighestGroup becomes 4 and
    // the selector gains "4".
    if (GroupNumber + 1 > HighestGroup) {
        while (Groups.size() <= GroupNumber + 1)
            Groups.append(QString());
        HighestGroup = qint16(HighestGroup + 1);
        cboGroupNumber->addItem(QString::number(GroupNumber + 1));
    }
    GroupTime = 0;
    // Must come before GroupNumber changes, or this group's entries would be stored as the next
    // group's.
    ListToArray();
    GroupNumber = qint16(GroupNumber + 1);
    ShowSelectorNumber(GroupNumber);
    lstGroup->setToolTip(QString());
    LoadList(GroupNumber);
    RememberEdit(before);
}

void frmMain::cmdPrevious_Click() {
    if (loading_ || GroupNumber == 1)
        return;
    const DocumentState before = BeginEdit();
    // Leaving an empty group 4 of 4 makes HighestGroup 3 and removes "4" from the selector.
    // SaveFile calls this method for the same effect.
    if (lstGroup->count() == 0 && GroupNumber == HighestGroup)
        DropEmptyLastGroup();
    ListToArray();
    GroupTime = 0;
    GroupNumber = qint16(GroupNumber - 1);
    ShowSelectorNumber(GroupNumber);
    lstGroup->setToolTip(QString());
    LoadList(GroupNumber);
    RememberEdit(before);
}

void frmMain::cboGroupNumber_Click() {
    if (loading_)
        return;
    const auto chosen = qint16(Val(cboGroupNumber->currentText()));
    if (chosen < 1 || chosen > HighestGroup)
        return;
    const DocumentState before = BeginEdit();
    // Choosing the shown group again only reloads it, even when it is empty. Otherwise chosen is
    // below the dropped number, so it remains valid.
    if (chosen != GroupNumber && lstGroup->count() == 0 && GroupNumber == HighestGroup)
        DropEmptyLastGroup();
    GroupNumber = chosen;
    ShowSelectorNumber(GroupNumber);
    LoadList(GroupNumber);
    RememberEdit(before);
}

void frmMain::File1_Click() {
    const QString path = SelectedFilePath();
    if (path.isEmpty())
        return;
    FileTime = GetFileLength(path, LengthCopy::Editor);
    lblFileTime->setText(FormatTimeTenths(FileTime));
    StatusBar1->setPanelText(2, SoundText(path, false));
}

void frmMain::lstGroup_Click() {
    const int row = SelectedRow(lstGroup);
    if (row < 0)
        return;
    const QString entry = lstGroup->item(row)->text();
    lstGroup->setToolTip(entry);
    lstGroupNoPath->setToolTip(entry);
    // The two lists select each other's row; comparing first ends the exchange once they agree.
    if (SelectedRow(lstGroupNoPath) != row)
        lstGroupNoPath->setCurrentRow(row);
    const double length = LengthIfExists(entry);
    // Rows count from 0: for row 2 this passes 3, the number of entries down to and including the
    // selected one.
    const double subtotal = ListTotalTime(lstGroup, row + 1, LengthCopy::Editor);
    const QString sound = SoundText(entry, true);
    StatusBar1->setPanelText(2, "File:" + FormatTimeTenths(length) +
                                    "   Subtotal:" + FormatTimeTenths(subtotal) +
                                    (sound.isEmpty() ? QString() : "   " + sound));
}

void frmMain::lstGroupNoPath_Click() {
    const int row = SelectedRow(lstGroupNoPath);
    if (row >= 0 && SelectedRow(lstGroup) != row)
        lstGroup->setCurrentRow(row);
}

bool frmMain::SetPath(const QString& dir) {
    if (dir.isEmpty() || !DirExists(dir))
        return false;
    // Makes the path absolute and resolves "." and "..", so Path no longer depends on the working
    // directory.
    Path = QDir::toNativeSeparators(QDir::cleanPath(QDir(dir).absolutePath()));
    File1_Refresh();
    return true;
}

void frmMain::File1_Refresh() {
    File1->clear();
    // Name filters match in any letter case unless told otherwise.
    const QStringList names =
        QDir(Path).entryList(AudioNameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    File1->addItems(names);
    AnalyseListedFiles();
}

QString frmMain::SelectedFilePath() const {
    const int row = SelectedRow(File1);
    return row < 0 ? QString() : JoinPath(Path, File1->item(row)->text());
}

QString frmMain::FileToAdd() const {
    const QString path = SelectedFilePath();
    // During loading the path goes back unchecked and without a message; both Add commands then
    // stop on loading_ themselves.
    if (loading_ || AutoCartCanHold(path))
        return path;
    // Saved, the name would end its line early and its pieces would read as other lines (a
    // piece "[End]" ends the list there).
    MsgBox("The name of " + EscapeControls(path) +
               " holds a line break, which an AutoCart file cannot hold." + NewLine +
               "The file was not added.",
           vbOKOnly | vbExclamation, EditorTitle);
    return {};
}
