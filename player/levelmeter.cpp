/*
 * Draws a peak bar with a loudness figure beside it. SetLevels stores the two values and asks for
 * a repaint, and paintEvent later draws from what is stored, so several updates may end in one
 * paint.
 */
#include "levelmeter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double FloorDb = -60;
}

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip("Programme output: peak level and momentary loudness");
}

QSize LevelMeter::sizeHint() const {
    return {fontMetrics().horizontalAdvance("-88.8 LUFS") + 90, fontMetrics().height() + 2};
}

void LevelMeter::SetLevels(double peakDbfs, double momentaryLufs) {
    // Minus infinity equals itself, so lasting silence causes no repaints.
    if (peakDbfs == peak_ && momentaryLufs == loudness_)
        return;
    peak_ = peakDbfs;
    loudness_ = momentaryLufs;
    update();
}

QString LevelMeter::LoudnessText() const {
    return (std::isfinite(loudness_) ? QString::number(loudness_, 'f', 1) : QString("-inf")) +
           " LUFS";
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int textWidth = fontMetrics().horizontalAdvance("-88.8 LUFS") + 6;
    // At the hinted width the bar gets 90 - 6 = 84 pixels.
    const QRect bar(0, 2, qMax(10, width() - textWidth), height() - 4);
    p.fillRect(bar, QColor(0x20, 0x20, 0x20));
    const double level = std::isfinite(peak_) ? std::clamp(peak_, FloorDb, 0.0) : FloorDb;
    // Maps -60..0 dB onto the bar's width: a peak of -15 lights 84 * 45 / 60 = 63 of 84 pixels.
    const int lit = int(bar.width() * (level - FloorDb) / -FloorDb);
    p.fillRect(QRect(bar.left(), bar.top(), lit, bar.height()),
               peak_ > -1 ? QColor(0xD0, 0x10, 0x10) : QColor(0x20, 0xB0, 0x40));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(bar.right() + 6, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
               LoudnessText());
}
