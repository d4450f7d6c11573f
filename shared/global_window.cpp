// The helpers of global.h that work on windows and dialogs; the rest of global.h needs no widgets.
#include "commondialog.h"
#include "global.h"
#include "msgbox.h"
#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CenterForm(QWidget* window) {
    const QScreen* screen = ScreenToPlaceOn(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    const int left = (area.width() - size.width()) / 2;
    int top = (area.height() - size.height()) / 2;
    top -= top / 3;
    window->move(area.x() + left, area.y() + top);
}

QString ChooseDirectory(CommonDialog& dialog, const QString& initialDir) {
    const int flags = dialog.Flags;
    dialog.CancelError = true;
    dialog.InitDir = initialDir;
    dialog.Filter = "All Files (*.*)|*.*";
    dialog.FileName = "Select Directory";
    dialog.Flags = cdlOFNHideReadOnly;
    dialog.DialogTitle = "Select Directory";
    const int error = dialog.ShowOpen();
    dialog.Flags = flags;
    if (error == cdlCancel)
        return QString("");
    if (error != 0) {
        MsgBox("Error #" + NumText(error) + NewLine + dialog.ErrorDescription, vbExclamation);
        return QString("");
    }
    const QString dir = PathPart(dialog.FileName);
    dialog.FileName = "";
    return dir;
}
