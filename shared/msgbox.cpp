#include "msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace {

MsgBoxHandler& Handler() {
    static MsgBoxHandler handler;
    return handler;
}

bool& ConsoleMode() {
    static bool on = false;
    return on;
}

std::function<bool()>& OnAir() {
    static std::function<bool()> onAir;
    return onAir;
}

// Button sets of the style's lowest three bits, in the order they appear on the box.
constexpr int kAbortRetryIgnore = 2, kRetryCancel = 5;
constexpr int kAbort = 3, kRetry = 4, kIgnore = 5;
constexpr int kDefaultButton3 = 512;

QList<int> ButtonsOf(int style) {
    switch (style & 7) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case kAbortRetryIgnore:
        return {kAbort, kRetry, kIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case kRetryCancel:
        return {kRetry, vbCancel};
    default:
        return {vbOK};
    }
}

int DefaultAnswer(int style) {
    const QList<int> buttons = ButtonsOf(style);
    const int index = (style & kDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    return buttons.value(index, buttons.first());
}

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

QString TitleOr(const QString& title) {
    if (!title.isEmpty())
        return title;
    if (!QCoreApplication::instance())
        return QString();
    return QGuiApplication::applicationDisplayName();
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

int ConsoleBox(const QString& text, int style, const QString& title) {
    const QString t = TitleOr(title);
    const QByteArray out = ((t.isEmpty() ? QString() : t + ": ") + text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", out.constData());
    std::fflush(stderr);
    return DefaultAnswer(style);
}

// An OK box that the caller does not wait for; one of the same text already open is enough.
void ShowWithoutWaiting(const QString& text, int style, const QString& title) {
    const char* const marker = "msgBoxWithoutWaiting";
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<QMessageBox*>(w);
        if (open && open->property(marker).toBool() && open->isVisible() && open->text() == text)
            return;
    }
    auto* box = new QMessageBox(IconOf(style), TitleOr(title), text, QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    box->setProperty(marker, true);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace

namespace {
int quietDepth = 0;
} // namespace

QuietMsgBoxes::QuietMsgBoxes() {
    ++quietDepth;
}
QuietMsgBoxes::~QuietMsgBoxes() {
    --quietDepth;
}

int MsgBox(const QString& text, int style, const QString& title) {
    if (quietDepth > 0)
        return DefaultAnswer(style);
    if (Handler())
        return Handler()(text, style, title);
    if (ConsoleMode() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ConsoleBox(text, style, title);
    // Information boxes answer the operator's own commands (one comes before the list editor
    // opens) and wait as usual.
    if ((style & 7) == vbOKOnly && (style & 0x70) != vbInformation && OnAir() && OnAir()()) {
        ShowWithoutWaiting(text, style, title);
        return vbOK;
    }

    QMessageBox box(IconOf(style), TitleOr(title), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    const QList<int> answers = ButtonsOf(style);
    for (int answer : answers)
        box.addButton(StandardButtonOf(answer));
    box.setDefaultButton(StandardButtonOf(DefaultAnswer(style)));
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
    return DefaultAnswer(style);
}

void SetMsgBoxHandler(MsgBoxHandler handler) {
    Handler() = std::move(handler);
}

void SetMsgBoxConsole(bool on) {
    ConsoleMode() = on;
}

void SetMsgBoxOnAir(std::function<bool()> onAir) {
    OnAir() = std::move(onAir);
}
