// View > Logs: the operator picks a log file and it opens in the viewer program of the settings.
#include "frmjinglox.h"

#include "global.h"
#include "msgbox.h"
#include "settings.h"
#include "startprogram.h"

void frmJinglox::mnuViewLogs_Click() {
    CMDialog1.InitDir = ReadINI(IniFile, "Logs", "Path", JoinPath(AppDir, "Logs"));
    CMDialog1.FileName = QString();
    CMDialog1.DialogTitle = QString();
    CMDialog1.Filter = "Log Files (*.log)|*.log|All Files (*.*)|*.*";
    if (CMDialog1.ShowOpen() != 0 || CMDialog1.FileName.isEmpty())
        return;
    QString viewer = ReadINI(IniFile, "Logs", "Viewer", "notepad");
    // No shell: the file's path is one argument whatever it holds. The default "notepad" falls
    // back to the desktop's opener where no such program exists.
    bool isDefault = viewer.trimmed().compare("notepad", Qt::CaseInsensitive) == 0;
    int number = 0;
    QString description;
    if (StartProgram(viewer, {CMDialog1.FileName}, isDefault, &number, &description))
        return;
    // Said, so that the operator knows which setting to put right.
    MsgBox("The log viewer could not be started:" + NewLine + viewer +
               (isDefault ? " (nor the desktop's opener, xdg-open)" : QString()) + NewLine +
               "Error #" + NumText(number) + NewLine + description,
           vbExclamation);
}
