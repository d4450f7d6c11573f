#pragma once
// Keeping windows on the screen they open on: a remembered size from a larger screen or a
// larger scale factor, or a window placed beside its owner near a screen's edge, must not open
// with its title bar or menu out of reach.
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The screen a top-level window is on (or will open on); null when there is no window system,
// or for a maximised or full-screen window, which is left to the window system.
const QScreen* ScreenToPlaceOn(const QWidget* window);

// The frame rectangle moved, and shrunk where it is larger, so that it lies wholly in area (a
// screen's available area). It never becomes smaller than minimum; a frame that still does not
// fit keeps its top-left corner, and with it the title bar, in the area.
QRect FitRectToArea(const QRect& frame, const QRect& area, const QSize& minimum = QSize());

// Fits a top-level window, frame included, to the screen it is on (or will open on). A
// maximised or full-screen window is left to the window system.
void FitToScreen(QWidget* window);
