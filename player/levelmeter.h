#pragma once
// A level meter of an output: a bar of its peak level (-60 to 0 dBFS; red above -1) and its
// momentary loudness in figures.
#include <QWidget>
#include <cmath>

class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);
    void SetLevels(double peakDbfs, double momentaryLufs);
    double PeakDbfs() const { return peak_; }
    // "-18.2 LUFS", or "-inf LUFS" in silence.
    QString LoudnessText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double peak_ = -INFINITY, loudness_ = -INFINITY;
};
