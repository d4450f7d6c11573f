// The list editor's main-window side, the two settings dialogs, and the commands that hand over
// to programs outside the player.
#include "frmjinglox.h"

#include "appdir.h"
#include "deck.h"
#include "frmabout.h"
#include "frmadd.h"
#include "frmautorecoverprefs.h"
#include "frmprefs.h"
#include "global.h"
#include "lengths.h"
#include "msgbox.h"
#include "settings.h"
#include "startprogram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>

void frmJinglox::EditList(int listNum) {
    struct Side {
        QListWidget* list;
        qint64* total;
        QLabel* label;
        const char* playing;
    };
    const Side sides[4] = {{lstAutoCart, &AutoCartTotal, lblAutoCartTotal, "autocart"},
                           {lstCart1, &Cart1Total, lblCart1Total, "cart1"},
                           {lstCart2, &Cart2Total, lblCart2Total, "cart2"},
                           {lstCart3, &Cart3Total, lblCart3Total, "cart3"}};
    if (listNum < 1 || listNum > 4)
        return;
    const Side& side = sides[listNum - 1];

    if (listNum == 1 && AutoCartLoaded)
        MsgBox("Changes made here are not permanent." + NewLine +
                   "To make permanent changes, use the AutoCart Editor" + NewLine +
                   "to edit this AutoCart file." + NewLine + AutoCartFile,
               vbOKOnly | vbInformation);
    EditListNum = listNum;
    {
        frmAdd dialog(this);
        dialog.exec();
    }

    // Also after a cancel: the files may have changed on the disk meanwhile. The run went on
    // while the editor was open; the list it plays now is the one that changed.
    QStringList entries;
    for (int i = 0; i < side.list->count(); ++i)
        entries << side.list->item(i)->text();
    *side.total = OnAirTotalMs(entries);
    // A playing list counts down the files added to it (or taken from it), and the file
    // prepared to follow the playing one is chosen again.
    deck->ListEdited(QLatin1String(side.playing), entries);
    side.label->setText(FormatTime(*side.total / 1000.0));
}

void frmJinglox::mnuOptionsPreferences_Click() {
    frmPrefs dialog(this);
    dialog.exec();
    deck->SettingsChanged();
}

void frmJinglox::mnuOptionsAutoRecover_Click() {
    frmAutoRecoverPrefs dialog(IniFile, this);
    dialog.exec();
    deck->SettingsChanged();
}

void frmJinglox::mnuEditACRFile_Click() {
    const QString editor =
        ReadINI(IniFile, "Accessories", "AutoCart Editor", DefaultAutoCartEditor());
    QStringList args;
    if (AutoCartLoaded)
        args << AutoCartFile;
    int number = 0;
    QString description;
    if (!StartProgram(editor, args, false, &number, &description))
        MsgBox("Error executing program!" + NewLine + "Error #" + NumText(number) + NewLine +
                   description,
               vbExclamation);
}

void frmJinglox::mnuHelpContents_Click() {
    CMDialog1.HelpFile = HelpFilePath("Jinglox.hlp");
    CMDialog1.HelpCommand = 3; // contents
    CMDialog1.ShowHelp();
}

void frmJinglox::mnuHelpAbout_Click() {
    frmAbout about(this);
    about.exec();
}
