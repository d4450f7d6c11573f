/*
 * Shows a help file in a text browser and reuses that window while it stays open. Closing the
 * window deletes it, which clears its guarded pointer in Windows(), so the next ShowHelpFile call
 * builds a new one in the same slot.
 */
#include "helpwindow.h"

#include "msgbox.h"
#include "screenfit.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {
QHash<QString, QPointer<QTextBrowser>>& Windows() {
    static QHash<QString, QPointer<QTextBrowser>> windows;
    return windows;
}
} // namespace

void ShowHelpFile(const QString& path, QWidget* owner) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        MsgBox("The help file " + path + " cannot be found.", vbExclamation);
        return;
    }
    // The absolute path is the key, so a relative and a full spelling of one path share a window.
    const QString key = info.absoluteFilePath();
    QPointer<QTextBrowser>& window = Windows()[key];
    if (!window) {
        window = new QTextBrowser(owner);
        // With an owner as parent the browser would otherwise be embedded in it as a child widget.
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setOpenExternalLinks(true);
        window->setWindowTitle(QGuiApplication::applicationDisplayName() + " Help");
        window->resize(640, 480);
        // Beside its owner, yet whole on the owner's screen.
        if (owner) {
            QRect r(QPoint(), window->size());
            r.moveCenter(owner->window()->frameGeometry().center());
            window->move(r.topLeft());
        }
        FitToScreen(window);
        // The help files are HTML whatever their extension says.
        window->setSource(QUrl::fromLocalFile(key), QTextDocument::HtmlResource);
        if (!window->documentTitle().isEmpty())
            window->setWindowTitle(window->documentTitle());
    }
    window->show();
    window->raise();
    window->activateWindow();
}
