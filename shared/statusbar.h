#pragma once
// A status bar with two text panels, as the windows use it: panel 1 and panel 2, each with its
// own width.
#include <QLabel>
#include <QStatusBar>

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Panels are numbered 1 and 2.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    void setPanelWidth(int panel, int pixels);
    int panelWidth(int panel) const;

private:
    QLabel* panels_[2];
};
