// The message box as a window: a QMessageBox, or one shown without waiting while on air.
#include "msgbox_window.h"

#include "msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Answers of the button sets that msgbox.h does not name.
constexpr int kAbort = 3, kRetry = 4, kIgnore = 5;

QMessageBox::StandardButton StandardButtonOf(int answer) {
    switch (answer) {
    case vbOK:
        return QMessageBox::Ok;
    case vbCancel:
        return QMessageBox::Cancel;
    case kAbort:
        return QMessageBox::Abort;
    case kRetry:
        return QMessageBox::Retry;
    case kIgnore:
        return QMessageBox::Ignore;
    case vbYes:
        return QMessageBox::Yes;
    default:
        return QMessageBox::No;
    }
}

QMessageBox::Icon IconOf(int style) {
    switch (style & 0x70) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Keeps a box of several buttons without Cancel (Yes and No) open on Esc and on its window's
// close button: only a button answers it. Left to itself Qt takes Esc for "No", and an Esc on
// "Do you want to save your changes?" would throw the changes away.
struct Unescapable : QObject {
    bool answered = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        if (event->type() == QEvent::Close && !answered) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// An OK box that the caller does not wait for; one of the same text already open is enough.
void ShowWithoutWaiting(const QString& text, int style, const QString& title) {
    const char* const marker = "msgBoxWithoutWaiting";
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<QMessageBox*>(w);
        if (open && open->property(marker).toBool() && open->isVisible() && open->text() == text)
            return;
    }
    auto* box = new QMessageBox(IconOf(style), MsgBoxTitle(title), text, QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setProperty(marker, true);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

int ShowBox(const QString& text, int style, const QString& title, bool wait) {
    if (!wait) {
        ShowWithoutWaiting(text, style, title);
        return vbOK;
    }
    QMessageBox box(IconOf(style), MsgBoxTitle(title), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    const QList<int> answers = MsgBoxButtons(style);
    for (int answer : answers)
        box.addButton(StandardButtonOf(answer));
    box.setDefaultButton(StandardButtonOf(MsgBoxDefaultAnswer(style)));
    Unescapable unescapable;
    if (answers.contains(vbCancel)) {
        box.setEscapeButton(StandardButtonOf(vbCancel));
    } else if (answers.size() == 1) {
        box.setEscapeButton(StandardButtonOf(answers.first()));
    } else {
        box.installEventFilter(&unescapable);
        // A click on a button closes the box: that close must pass.
        QObject::connect(&box, &QMessageBox::buttonClicked, &unescapable,
                         [&unescapable] { unescapable.answered = true; });
    }
    box.exec();
    for (int answer : answers)
        if (box.clickedButton() == box.button(StandardButtonOf(answer)))
            return answer;
    return MsgBoxDefaultAnswer(style);
}

} // namespace

void InstallMsgBoxWindow() {
    SetMsgBoxWindow([](const QString& text, int style, const QString& title, bool wait) {
        // Without a widget application (a console program) the text goes to stderr.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            SetMsgBoxConsole(true);
            const int answer = MsgBox(text, style, title);
            SetMsgBoxConsole(false);
            return answer;
        }
        return ShowBox(text, style, title, wait);
    });
}
