#include "msgbox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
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

MsgBoxWindow& Window() {
    static MsgBoxWindow window;
    return window;
}

std::function<bool()>& OnAir() {
    static std::function<bool()> onAir;
    return onAir;
}

// Button sets of the style's lowest three bits, in the order they appear on the box.
constexpr int kAbortRetryIgnore = 2, kRetryCancel = 5;
constexpr int kAbort = 3, kRetry = 4, kIgnore = 5;
constexpr int kDefaultButton3 = 512;

} // namespace

QList<int> MsgBoxButtons(int style) {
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

int MsgBoxDefaultAnswer(int style) {
    const QList<int> buttons = MsgBoxButtons(style);
    const int index = (style & kDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    return buttons.value(index, buttons.first());
}

QString MsgBoxTitle(const QString& title) {
    if (!title.isEmpty())
        return title;
    if (!QCoreApplication::instance())
        return QString();
    return QGuiApplication::applicationDisplayName();
}

namespace {

int ConsoleBox(const QString& text, int style, const QString& title) {
    const QString t = MsgBoxTitle(title);
    const QByteArray out = ((t.isEmpty() ? QString() : t + ": ") + text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", out.constData());
    std::fflush(stderr);
    return MsgBoxDefaultAnswer(style);
}

} // namespace

namespace {
// Per thread: quiet on one thread says nothing of the others.
thread_local int quietDepth = 0;
} // namespace

QuietMsgBoxes::QuietMsgBoxes() {
    ++quietDepth;
}
QuietMsgBoxes::~QuietMsgBoxes() {
    --quietDepth;
}

int MsgBox(const QString& text, int style, const QString& title) {
    if (quietDepth > 0)
        return MsgBoxDefaultAnswer(style);
    // A box raised off the window's thread (the deck's file work) is shown on the window's thread,
    // and not waited for.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [text, style, title] { MsgBox(text, style, title); }, Qt::QueuedConnection);
        return MsgBoxDefaultAnswer(style);
    }
    if (Handler())
        return Handler()(text, style, title);
    if (ConsoleMode() || !Window())
        return ConsoleBox(text, style, title);
    // Information boxes answer the operator's own commands (one comes before the list editor
    // opens) and wait as usual.
    const bool wait =
        !((style & 7) == vbOKOnly && (style & 0x70) != vbInformation && OnAir() && OnAir()());
    return Window()(text, style, title, wait);
}

void MsgBoxWithoutWaiting(const QString& text, int style, const QString& title) {
    style &= ~7; // OK only
    if (Handler()) {
        Handler()(text, style, title);
        return;
    }
    if (ConsoleMode() || !Window()) {
        ConsoleBox(text, style, title);
        return;
    }
    Window()(text, style, title, false);
}

void SetMsgBoxHandler(MsgBoxHandler handler) {
    Handler() = std::move(handler);
}

void SetMsgBoxConsole(bool on) {
    ConsoleMode() = on;
}

void SetMsgBoxWindow(MsgBoxWindow window) {
    Window() = std::move(window);
}

void SetMsgBoxOnAir(std::function<bool()> onAir) {
    OnAir() = std::move(onAir);
}
