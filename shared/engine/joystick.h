#pragma once
// The console buttons: the first SDL joystick, read from a UI timer. One plugged in later is
// picked up.
#include <QObject>
#include <vector>

class QTimer;
// SDL's own tag for SDL_Joystick, declared here to keep SDL.h out of this header.
struct _SDL_Joystick; // NOLINT(bugprone-reserved-identifier)

class Joystick : public QObject {
    Q_OBJECT
public:
    explicit Joystick(QObject* parent = nullptr);
    ~Joystick() override;

    void setEnabled(bool on);
    bool Enabled() const;

    // Held state of buttons 1 to 4 at this moment.
    bool Button1() const;
    bool Button2() const;
    bool Button3() const;
    bool Button4() const;

signals:
    // A button went down (1-based number), on the UI thread.
    void ButtonDown(int Button);

private:
    void tmrPoll_Timer();
    bool Held(int button) const;

    QTimer* tmrPoll = nullptr;
    bool enabled_ = false;
    bool sdlReady_ = false;
    _SDL_Joystick* stick_ = nullptr;
    std::vector<bool> down_; // button states at the last poll
};
