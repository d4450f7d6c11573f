// The helpers of global.h that work on windows and dialogs; the rest of global.h needs no widgets.
#include "commondialog.h"
#include "global.h"
#include "msgbox.h"
#include "screenfit.h"

#include <QDir>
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
    // Moves the window up by a third of the gap above it: an area 1040 high and a window 440 high
    // give 300, less 100, so 200.
    top -= top / 3;
    window->move(area.x() + left, area.y() + top);
}

QString ChooseDirectory(CommonDialog& dialog, const QString& initialDir) {
    const bool cancelError = dialog.CancelError;
    const QString title = dialog.DialogTitle;
    // Cancel has to come back as an error code to be told from a chosen directory; the caller's
    // own setting is put back right after the call, ahead of every return.
    dialog.CancelError = true;
    dialog.InitDir = initialDir;
    dialog.DialogTitle = "Select Directory";
    const int error = dialog.ShowFolder();
    dialog.CancelError = cancelError;
    dialog.DialogTitle = title;
    const QString dir = dialog.FileName;
    dialog.FileName = "";
    if (error == cdlCancel)
        return QString("");
    if (error != 0) {
        MsgBox("Error #" + NumText(error) + NewLine + dialog.ErrorDescription, vbExclamation);
        return QString("");
    }
    const QString separator = QDir::separator();
    // The slash is tested as well because Qt writes paths with it even where the native separator
    // is a backslash; the root "/" stays as it is.
    return dir.endsWith(separator) || dir.endsWith(u'/') ? dir : dir + separator;
}
