#include "frmjinglox.h"

#include "appdir.h"
#include "autocart.h"
#include "deck.h"
#include "deckworker.h"
#include "global.h"
#include "lengths.h"
#include "msgbox.h"
#include "nextgroup.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>

namespace {
const QString kNotWhilePlaying = "You can't do this while the AutoCart list is playing!";

// Size of the file now, or -1 when it cannot be seen.
qint64 FileSizeNow(const QString& path) {
    QFileInfo fi(path);
    return fi.exists() ? fi.size() : -1;
}
} // namespace

void frmJinglox::mnuLoadAutoCart_Click() {
    if (deck->PlayingList == "autocart") {
        MsgBox(kNotWhilePlaying + NewLine + "Try again when it is not playing.", vbInformation);
        return;
    }
    // The editor's own settings name the directory its files are saved in.
    QString dir = ReadINI(JoinPath(SettingsDir(), "Sequara.ini"), "General", "Default Dir", AppDir);
    if (dir.isEmpty())
        dir = AppDir;
    CMDialog1.InitDir = dir;
    CMDialog1.Filter = AutoCartFilter;
    CMDialog1.DialogTitle = "Load AutoCart File";
    CMDialog1.FileName.clear();
    if (CMDialog1.ShowOpen() != 0 || CMDialog1.FileName.isEmpty())
        return;
    LoadAutoCart(CMDialog1.FileName);
}

void frmJinglox::LoadAutoCart(const QString& path) {
    if (!FileHasPlayerHeader(path)) {
        MsgBox("Not a valid Jinglox AutoCart File!", vbExclamation, "Invalid File!");
        return;
    }
    // Every group load reads the whole file: one far beyond any play list is refused here.
    if (FileSizeNow(path) > MaxAutoCartBytes) {
        MsgBox(QString("This file is larger than %1 MB; no AutoCart file is that large:")
                       .arg(MaxAutoCartBytes / (1024 * 1024)) +
                   NewLine + path,
               vbExclamation, "Invalid File!");
        return;
    }

    // A No keeps the old group number, so the new file opens at the group after it.
    UnloadAutoCart();

    AutoCartFile = path;
    AutoCartFileSize = qMax<qint64>(0, FileSizeNow(path));
    AutoCartLoaded = true;
    lblFileName->setText(path);
    lblFileName->setToolTip(path);
    RequestAutoSave();

    // Loading shows the group; it never starts it.
    LoadNextGroup(true);
    RefreshGroupCbo();
}

void frmJinglox::LoadNextGroup(bool showOnly) {
    // On air the file is read by the deck's worker: a share that hangs holds up neither the
    // programme nor this window. The group shows when it arrives (Deck_NextGroupLoaded).
    if (showOnly && deck->IsOnAir()) {
        deck->LoadGroup(AutoCartFile, CurrentGroup, ListTitle(lblAutoCart));
        return;
    }
    const NextGroup group = ReadNextGroup(AutoCartFile, CurrentGroup, deck->ContinuousAutoSeq);
    if (group.sequenceEnd)
        deck->SequenceEnd = *group.sequenceEnd;
    ShowGroup(group, deck->IsOnAir());

    // The deck takes the group as the file holds it now; after a run, with AutoSequence, it
    // goes on with it.
    Deck::List list;
    list.entries = group.entries;
    list.title = ListTitle(lblAutoCart);
    deck->GroupLoaded(list, {AutoCartFile, CurrentGroup},
                      chkAutoSeq->isChecked() && !showOnly && group.mayHandOver);

    const qint64 size = FileSizeNow(AutoCartFile);
    if (size >= 0 && size != AutoCartFileSize) {
        RefreshGroupCbo();
        AutoCartFileSize = size;
    }
}

void frmJinglox::Deck_NextGroupLoaded(const NextGroup& group) {
    // The chain went on in the file the deck plays from.
    if (!AutoCartLoaded || AutoCartFile != group.file) {
        AutoCartFile = group.file;
        AutoCartLoaded = true;
        lblFileName->setText(group.file);
        lblFileName->setToolTip(group.file);
    }
    ShowGroup(group, true);
    // The selector follows a file that changed, as the deck's worker measured it.
    if (group.fileSize >= 0 && group.fileSize != AutoCartFileSize) {
        if (group.highestInvalid)
            MsgBox("Invalid ACR File!!!", vbCritical, "File Error");
        FillGroupCbo(group.highestInvalid ? 0 : group.highestGroup);
        AutoCartFileSize = group.fileSize;
    }
}

void frmJinglox::ShowGroup(const NextGroup& group, bool totalOnWorker) {
    lstAutoCart->clear();
    lstAutoCartNoPath->clear();
    RequestAutoSave();
    CurrentGroup = group.group;
    SetGroupText(group.group > 0 ? QString::number(group.group) : QString());
    for (const QString& entry : group.entries) {
        lstAutoCart->addItem(entry);
        lstAutoCartNoPath->addItem(FilePart(entry));
    }
    switch (group.outcome) {
    case NextGroup::Found:
        break;
    case NextGroup::InvalidHeader:
        MsgBox("Invalid ACR File!!!", vbCritical, "File Error");
        break;
    case NextGroup::CannotOpen:
        MsgBox("Cannot read the AutoCart file:" + NewLine + group.file, vbExclamation);
        break;
    case NextGroup::NoGroupOne:
        MsgBox("This AutoCart file has no group 1:" + NewLine + group.file, vbExclamation);
        break;
    }

    // Totalled from the entries, without processing events: no other handler may run between
    // two runs of a chain. Measured by the deck's worker (on air, and for every group the deck
    // read), the total shows when it arrives.
    const auto shownEntries = [this] {
        QStringList shown;
        for (int i = 0; i < lstAutoCart->count(); ++i)
            shown << lstAutoCart->item(i)->text();
        return shown;
    };
    const QStringList entries = group.entries;
    if (totalOnWorker) {
        AutoCartTotal = 0;
        lblAutoCartTotal->setText(FormatTime(0));
        // The lengths and the files' stamps are taken on the worker; the cue points' trim is
        // looked up here with those stamps, without asking the disk.
        using Total = std::pair<qint64, QList<FileStamp>>;
        deck->Worker().Ask<Total>(
            [entries] {
                QList<FileStamp> stamps;
                for (const QString& path : entries)
                    stamps << AnalysisCache::StampOf(path);
                return Total(qint64(RoundHalfEven(ListTotalTime(entries, int(entries.size())))),
                             stamps);
            },
            this,
            [this, entries, shownEntries](Total& total) {
                if (shownEntries() != entries)
                    return; // the list changed meanwhile, and was totalled with it
                AutoCartTotal = total.first - CueTrimMs(entries, total.second);
                lblAutoCartTotal->setText(FormatTime(AutoCartTotal / 1000.0));
            });
    } else {
        AutoCartTotal = OnAirTotalMs(entries);
        lblAutoCartTotal->setText(FormatTime(AutoCartTotal / 1000.0));
    }
    AnalyseEntries(entries);
}

int frmJinglox::GetHighestGroupNum() {
    if (!AutoCartLoaded)
        return 0;
    bool invalid = false;
    const int n = ReadHighestGroupNum(AutoCartFile, &invalid);
    if (invalid) {
        MsgBox("Invalid ACR File!!!", vbCritical, "File Error");
        return 0;
    }
    return n;
}

void frmJinglox::RefreshGroupCbo() {
    if (!AutoCartLoaded)
        return;
    FillGroupCbo(GetHighestGroupNum());
}

void frmJinglox::FillGroupCbo(int n) {
    cboGroupNum->clear();
    QStringList items;
    for (int g = 1; g <= n; ++g)
        items << QString::number(g);
    cboGroupNum->addItems(items);
    SetGroupText(QString::number(CurrentGroup));
}

void frmJinglox::SetGroupText(const QString& text) {
    cboGroupNum->setCurrentIndex(cboGroupNum->findText(text));
    cboGroupNum->setEditText(text);
}

void frmJinglox::cboGroupNum_Click() {
    const int before = int(RoundHalfEven(Val(cboGroupNum->currentText()))) - 1;
    // Choosing a group shows it; it never starts it. On air the deck reads it, and the group
    // shown until it arrives stays the current one.
    if (deck->IsOnAir()) {
        deck->LoadGroup(AutoCartFile, before, ListTitle(lblAutoCart));
        return;
    }
    CurrentGroup = before;
    LoadNextGroup(true);
}

void frmJinglox::chkAutoSeq_Click() {
    RequestAutoSave();
}

void frmJinglox::UnloadAutoCart() {
    if (deck->PlayingList == "autocart") {
        MsgBox(kNotWhilePlaying + NewLine + "Try again when it is not playing.", vbInformation);
        return;
    }
    if (!AutoCartLoaded)
        return;
    if (MsgBox("Unload this AutoCart File?" + NewLine + AutoCartFile, vbYesNo | vbQuestion) !=
        vbYes)
        return;
    AutoCartFile.clear();
    AutoCartLoaded = false;
    CurrentGroup = 0;
    lstAutoCart->clear();
    lstAutoCartNoPath->clear();
    // The total follows the emptied list.
    AutoCartTotal = 0;
    lblAutoCartTotal->setText(FormatTime(0));
    cboGroupNum->clear();
    cboGroupNum->setEditText(QString());
    RequestAutoSave();
    lblFileName->setText(QString());
    lblFileName->setToolTip(QString());
}

void frmJinglox::mnuUnloadACRFile_Click() {
    CMDialog1.FileName = "*.acr";
    UnloadAutoCart();
}

void frmJinglox::ClearAll() {
    mnuUnloadACRFile_Click();
    for (QListWidget* l : {lstAutoCart, lstAutoCartNoPath, lstCart1, lstCart1NoPath, lstCart2,
                           lstCart2NoPath, lstCart3, lstCart3NoPath})
        l->clear();
    // The totals follow the emptied lists.
    AutoCartTotal = Cart1Total = Cart2Total = Cart3Total = 0;
    for (QLabel* l : {lblAutoCartTotal, lblCart1Total, lblCart2Total, lblCart3Total})
        l->setText(FormatTime(0));
    chkAutoSeq->setChecked(false);
    RequestAutoSave();
}

void frmJinglox::mnuFileTotalACRTime_Click() {
    if (!AutoCartLoaded) {
        MsgBox("No AutoCart file loaded!", vbExclamation);
        return;
    }
    if (!FileExists(AutoCartFile)) {
        MsgBox("AutoCart file not found!", vbExclamation);
        return;
    }
    const double total = GetAutoCartLength(AutoCartFile);
    MsgBox(AutoCartFile + NewLine + NewLine + "Total Autocart Length = " + FormatTime(total),
           vbInformation);
}
