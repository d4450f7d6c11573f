#pragma once
// The main window's sizes in twips: the form's outer size as the resize rules count it, and
// control geometry. Used by the window's construction, start-up and resize code only.
#include "frmjinglox.h"
#include "global.h"
#include "statusbar.h"

#include <QStatusBar>
#include <QWidget>

namespace twips {

// The form's outer size in twips counts a caption and borders, a menu bar and a status bar of
// fixed classic sizes around the central widget, so that the twip rules give the same client
// layout whatever the style's bars measure.
inline constexpr int kFrameWidthTwips = 120;
inline constexpr int kFrameHeightTwips = 405;
inline constexpr int kMenuTwips = 285;
inline constexpr int kStatusTwips = 285;
inline constexpr int kNonClientHeightTwips = kFrameHeightTwips + kMenuTwips + kStatusTwips;
inline constexpr int kMinFormWidth = 7260;
inline constexpr int kMinFormHeight = 6400;
// Margins and spacing of the status bar's layout around its two panels.
inline constexpr int kStatusBarSpacingPixels = 24;

// Twips to a widget geometry inside its parent.
inline void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(TwipsToPixels(qRound(left)), TwipsToPixels(qRound(top)),
                   qMax(0, TwipsToPixels(qRound(width))), qMax(0, TwipsToPixels(qRound(height))));
}

inline int leftT(const QWidget* w) {
    return PixelsToTwips(w->x());
}
inline int topT(const QWidget* w) {
    return PixelsToTwips(w->y());
}
inline int widthT(const QWidget* w) {
    return PixelsToTwips(w->width());
}
inline int heightT(const QWidget* w) {
    return PixelsToTwips(w->height());
}

// The height of the bars around the central widget, in pixels.
inline int barsHeight(const frmJinglox* f) {
    int bars = 0;
    if (f->menuWidget() != nullptr)
        bars += f->menuWidget()->sizeHint().height();
    // The window sets its status bar before anything is placed: this never makes one.
    bars += f->statusBar()->sizeHint().height();
    return bars;
}

inline int formWidthTwips(const frmJinglox* f) {
    return PixelsToTwips(f->width()) + kFrameWidthTwips;
}

inline int formHeightTwips(const frmJinglox* f) {
    return PixelsToTwips(f->height() - barsHeight(f)) + kNonClientHeightTwips;
}

inline void setFormSizeTwips(frmJinglox* f, int widthTwips, int heightTwips) {
    f->resize(TwipsToPixels(widthTwips - kFrameWidthTwips),
              TwipsToPixels(heightTwips - kNonClientHeightTwips) + barsHeight(f));
}

} // namespace twips
