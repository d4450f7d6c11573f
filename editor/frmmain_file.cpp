// The File menu and the ways out of the program.
#include "frmmain.h"

#include "autocart.h"
#include "global.h"
#include "lengths.h"
#include "mp3control.h"
#include "msgbox.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

namespace {
QString OpenErrorText(const QString& path, int number, const QString& description) {
    return "Error opening " + path + "." + NewLine + NumText(number) + " - " + description;
}
} // namespace

bool frmMain::IsUntitled() const {
    return DocFile.toUpper().contains("UNTITLED");
}

void frmMain::ResetDocument() {
    Groups = {QString(), QString()};
    HighestGroup = 1;
    GroupNumber = 1;
    GroupTime = 0;
    {
        const QSignalBlocker b1(lstGroup), b2(lstGroupNoPath);
        lstGroup->clear();
        lstGroupNoPath->clear();
    }
    lblGroupTime->clear();
    cboGroupNumber->clear();
    cboGroupNumber->addItem("1");
    ShowSelectorNumber(1);
    DocFile = "Untitled";
    ClearHistory();
}

void frmMain::RefreshSelector() {
    // One item per group of the document, so that every group can be chosen and none beyond
    // the document can.
    cboGroupNumber->clear();
    for (int g = 1; g <= HighestGroup; ++g)
        cboGroupNumber->addItem(QString::number(g));
}

bool frmMain::CheckForChanges() {
    if (!IsModified())
        return true;
    // While LoadList runs, the group's text is still whole in Groups; the lists are not.
    if (!loading_)
        ListToArray();
    if (MsgBox("The file " + DocFile + " has changed." + NewLine +
                   "Do you want to save your changes?",
               vbYesNo, EditorTitle) != vbYes)
        return true;
    // The operator wants the changes kept: a cancelled or failed save stops the asking command.
    return IsUntitled() ? mnuFileSaveAs_Click() : SaveFile(DocFile);
}

bool frmMain::mnuFileNew_Click() {
    if (loading_ || !CheckForChanges())
        return false;
    ResetDocument();
    setWindowTitle(EditorTitle + " - Untitled");
    return true;
}

bool frmMain::mnuOpen_Click() {
    if (loading_ || !CheckForChanges())
        return false;
    CMDialog1.Filter = AutoCartFilter;
    CMDialog1.FilterIndex = 1;
    CMDialog1.DialogTitle = "Open...";
    CMDialog1.InitDir = DefaultDir;
    if (CMDialog1.ShowOpen() != 0)
        return false;
    const QString path = CMDialog1.FileName;
    CMDialog1.FileName.clear();
    if (!LoadAutoCartFile(path))
        return false;
    LoadList(1);
    return true;
}

bool frmMain::LoadAutoCartFile(const QString& path) {
    AutoCartDocument doc;
    const AutoCartReadResult result = ReadAutoCartForEditor(path, doc);
    if (result.Status == AutoCartReadStatus::CannotOpen) {
        MsgBox(OpenErrorText(path, result.ErrorNumber, result.ErrorDescription), vbOKOnly,
               EditorTitle);
        return false;
    }
    if (result.Status == AutoCartReadStatus::GroupTooHigh) {
        // Opening it would drop that group, and the next save would lose its entries for good.
        MsgBox("Line " + QString::number(result.LineNumber) + " of " + path +
                   " names a group above " + QString::number(MaxAutoCartGroup) + ":" + NewLine +
                   result.Line + NewLine + "The file was not opened.",
               vbOKOnly | vbExclamation, EditorTitle);
        return false;
    }
    if (result.Status == AutoCartReadStatus::NotAutoCart) {
        MsgBox("This is not a valid Runplex AutoCart File!", vbOKOnly, EditorTitle);
        // The document read so far is dropped without a question: an empty untitled one.
        ResetDocument();
        setWindowTitle(EditorTitle + " - Untitled");
        return true;
    }
    ClearHistory();
    Groups = doc.Groups;
    HighestGroup = qint16(qBound(1, doc.HighestGroup, 999));
    while (Groups.size() <= HighestGroup)
        Groups.append(QString());
    DocFile = path;
    setWindowTitle(EditorTitle + " - " + FilePart(path));
    GroupNumber = 1;
    RefreshSelector();
    ShowSelectorNumber(1);
    return true;
}

bool frmMain::mnuSave_Click() {
    if (loading_)
        return false;
    return IsUntitled() ? mnuFileSaveAs_Click() : SaveFile(DocFile);
}

bool frmMain::mnuFileSaveAs_Click() {
    // The menu item is off while LoadList runs, but the save question of a closing window may
    // still come here then: the document is saved from Groups, which holds the shown group whole.
    CMDialog1.Filter = AutoCartFilter;
    CMDialog1.FilterIndex = 1;
    CMDialog1.FileName = FilePart(DocFile);
    CMDialog1.InitDir = IsUntitled() ? DefaultDir : PathPart(DocFile);
    CMDialog1.DialogTitle = "Save File...";
    if (CMDialog1.ShowSave() != 0)
        return false;
    DocFile = CMDialog1.FileName;
    return SaveFile(DocFile);
}

bool frmMain::SaveFile(const QString& path) {
    // An empty last group is dropped and the group before it shown (an empty group 1 of a
    // one-group document is written as it is). Groups is read rather than the list, which is
    // only partly filled while LoadList runs.
    if (GroupNumber == HighestGroup && GroupNumber > 1 && Groups.value(GroupNumber).isEmpty())
        cmdPrevious_Click();

    StatusBar1->setPanelText(2, "Saving...");
    int number = 0;
    QString description;
    // The file is written beside the target and renamed over it only when every byte is on
    // the disk: a failed save leaves the old file, and the marker, as they were.
    if (!WriteAutoCartFile(path, Groups, HighestGroup, &number, &description)) {
        StatusBar1->setPanelText(2, "Ready.");
        MsgBox(OpenErrorText(path, number, description), vbOKOnly, EditorTitle);
        return false;
    }
    setWindowTitle(EditorTitle + " - " + FilePart(path));
    StatusBar1->setPanelText(2, "Ready.");
    return true;
}

double frmMain::GetTotalACRTime() const {
    double total = 0;
    for (int g = 1; g <= HighestGroup; ++g) {
        const QStringList entries = Groups.value(g).split(NewLine);
        for (int i = 0; i + 1 < entries.size(); ++i) // text after the last CR LF is no entry
            if (FileExists(entries[i]))
                total += GetFileLength(entries[i], LengthCopy::Editor);
    }
    return total;
}

void frmMain::mnuFileTotalACRTime_Click() {
    const double total = GetTotalACRTime();
    MsgBox(DocFile + NewLine + NewLine + "Total Autocart Length = " + FormatTimeTenths(total),
           vbInformation, EditorTitle);
}

bool frmMain::ExitApp() {
    if (Exiting)
        return true;
    if (!CheckForChanges())
        return false;
    if (ReadINI(IniFile, "General", "SaveDir", "0") == "1")
        WriteINI(IniFile, "General", "WaveDir", Path);
    if (ReadINI(IniFile, "General", "SaveSize", "0") == "1") {
        if (isMinimized()) {
            WriteINI(IniFile, "General", "State", NumText(0));
        } else {
            WriteINI(IniFile, "General", "Height", NumText(PixelsToTwips(height())));
            WriteINI(IniFile, "General", "Width", NumText(PixelsToTwips(width())));
            WriteINI(IniFile, "General", "State", NumText(isMaximized() ? 2 : 0));
        }
    }
    Exiting = true;
    Wave1->setWaveCommand(4);
    MP3Player1->Mp3Close();
    hide();
    ExitProgram();
    return true;
}
