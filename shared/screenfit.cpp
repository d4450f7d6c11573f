#include "screenfit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect FitRectToArea(const QRect& frame, const QRect& area, const QSize& minimum) {
    const int width = std::max(std::min(frame.width(), area.width()), minimum.width());
    const int height = std::max(std::min(frame.height(), area.height()), minimum.height());
    // Right and bottom edges first, so that the top-left corner wins when it cannot all fit.
    const int left =
        std::max(std::min(frame.left(), area.left() + area.width() - width), area.left());
    const int top =
        std::max(std::min(frame.top(), area.top() + area.height() - height), area.top());
    return QRect(left, top, width, height);
}

const QScreen* ScreenToPlaceOn(const QWidget* window) {
    if (!window || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        window->isMaximized() || window->isFullScreen())
        return nullptr;
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

void FitToScreen(QWidget* window) {
    const QScreen* screen = ScreenToPlaceOn(window);
    if (!screen)
        return;
    // The window system's frame is known only once the window has been shown; before that,
    // room is kept for a title bar and borders of a usual desktop.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                     frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (margins.isNull())
        margins = QMargins(8, 32, 8, 8);
    const QRect outer = inner.marginsAdded(margins);
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect fitted =
        FitRectToArea(outer, screen->availableGeometry(), window->minimumSize() + extra);
    if (fitted.size() != outer.size())
        window->resize(fitted.size() - extra);
    if (fitted.topLeft() != outer.topLeft())
        window->move(fitted.topLeft());
}
