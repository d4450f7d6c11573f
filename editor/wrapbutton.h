#pragma once
// A push button whose caption wraps onto a second line when the button is too narrow for it, as
// the buttons between the editor's lists are. text() stays the caption as set.
#include <QPushButton>

class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
