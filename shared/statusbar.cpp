/*
 * Two sunken plain-text labels sit side by side in the bar, reached by the numbers 1 and 2; with
 * any other number the setters do nothing and the getters give empty text or 0.
 */
#include "statusbar.h"

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (QLabel*& p : panels_) {
        p = new QLabel(this);
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        p->setTextFormat(Qt::PlainText);
        addWidget(p);
    }
}

void StatusBar::setPanelText(int panel, const QString& text) {
    if (panel == 1 || panel == 2)
        panels_[panel - 1]->setText(text);
}

QString StatusBar::panelText(int panel) const {
    return (panel == 1 || panel == 2) ? panels_[panel - 1]->text() : QString();
}

void StatusBar::setPanelWidth(int panel, int pixels) {
    // A negative width becomes 0.
    if (panel == 1 || panel == 2)
        panels_[panel - 1]->setFixedWidth(qMax(0, pixels));
}

int StatusBar::panelWidth(int panel) const {
    return (panel == 1 || panel == 2) ? panels_[panel - 1]->width() : 0;
}
