#pragma once
// The on-air monitor: a window of its own, for a second screen, that shows at a glance what the
// player is doing: the file and total countdowns in digits that grow with the window, the title on
// air and the next one, which list plays, a wall clock, the last seconds of a file in a warning
// colour, paused and stopped states, and "SILENT OUTPUT" across everything while the audio goes
// nowhere. It reads the state from its source on a timer of its own, so it follows the run also
// while a dialog of the main window is open.
#include "onair.h"

#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

class LevelMeter;

class frmMonitor : public QWidget {
    Q_OBJECT
public:
    explicit frmMonitor(QWidget* parent = nullptr);

    // Where the monitor reads what is on air, every tick of tmrRefresh.
    std::function<OnAir()> Source;
    // Seconds before the end of a file from which its countdown shows in the warning colour.
    int WarningSeconds = 10;

    QLabel* lblList = nullptr;  // "Auto Cart - group 3", a cart's title
    QLabel* lblClock = nullptr; // wall clock
    QLabel* lblState = nullptr; // ON AIR, PAUSED, STOPPED
    QLabel* lblTitle = nullptr;
    QLabel* lblFileCaption = nullptr;
    QLabel* lblFileLeft = nullptr;
    QLabel* lblTotalCaption = nullptr;
    QLabel* lblTotalLeft = nullptr;
    QLabel* lblNext = nullptr;
    QLabel* lblSilent = nullptr;  // "SILENT OUTPUT", over everything
    QLabel* lblDeadAir = nullptr; // "DEAD AIR": the programme output has been silent too long
    LevelMeter* mtrProgramme = nullptr;
    QTimer* tmrRefresh = nullptr;

    // Shows a state at once (also called by the main window at each change).
    void ShowOnAir(const OnAir& onAir);
    // The programme output's level, at each tick of the main window's meter.
    void ShowLevels(double peakDbfs, double momentaryLufs);
    void tmrRefresh_Timer();
    // The file countdown is in the warning colour.
    bool Warning() const { return warning_; }
    void ToggleFullScreen();

    static QColor WarningColor() { return QColor(0xD0, 0x10, 0x10); }

signals:
    // Shown, hidden, moved or resized: the set-up that the layout keeps has changed.
    void PlacementChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Arrange();
    void FitTitle();
    void SetColors(QLabel* label, const QColor& text, const QColor& background);
    bool warning_ = false;
};

// Time left as the monitor shows it, counted towards the end of the file (up while time is left,
// so that 0 appears only at the very end; down past it): "3:05.2" (with tenths, under an hour) or
// "1:03:05".
QString MonitorTime(qint64 ms, bool tenths);
