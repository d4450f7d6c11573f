#include "joystick.h"

#include <QTimer>
#include <SDL.h>

namespace {
// Short enough that a press of a console button is never missed, long enough to cost nothing.
constexpr int PollIntervalMs = 20;
} // namespace

Joystick::Joystick(QObject* parent) : QObject(parent), tmrPoll(new QTimer(this)) {
    tmrPoll->setInterval(PollIntervalMs);
    connect(tmrPoll, &QTimer::timeout, this, &Joystick::tmrPoll_Timer);
}

Joystick::~Joystick() {
    if (stick_)
        SDL_JoystickClose(stick_);
    if (sdlReady_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void Joystick::setEnabled(bool on) {
    enabled_ = on;
    if (on && !sdlReady_) {
        // Leave SIGINT and SIGTERM to end the program, as without SDL.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdlReady_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // States are read by polling; queued joystick events would only pile up.
        if (sdlReady_)
            SDL_JoystickEventState(SDL_IGNORE);
    }
    if (on && sdlReady_)
        tmrPoll->start();
    else
        tmrPoll->stop();
}

bool Joystick::Enabled() const {
    return enabled_;
}

bool Joystick::Button1() const {
    return Held(0);
}
bool Joystick::Button2() const {
    return Held(1);
}
bool Joystick::Button3() const {
    return Held(2);
}
bool Joystick::Button4() const {
    return Held(3);
}

bool Joystick::Held(int button) const {
    return enabled_ && stick_ && SDL_JoystickGetButton(stick_, button) != 0;
}

// Reads the first joystick, opening one that was plugged in since and letting go of one that
// was pulled out. Each button that went down since the last poll raises ButtonDown; it is
// delivered from the event queue, so that a long handler (a whole run) does not hold up polling.
void Joystick::tmrPoll_Timer() {
    SDL_JoystickUpdate();
    if (stick_ && !SDL_JoystickGetAttached(stick_)) {
        SDL_JoystickClose(stick_);
        stick_ = nullptr;
    }
    if (!stick_ && SDL_NumJoysticks() > 0) {
        stick_ = SDL_JoystickOpen(0);
        down_.clear();
        if (stick_)
            SDL_JoystickUpdate();
    }
    if (!stick_)
        return;
    const int buttons = std::max(SDL_JoystickNumButtons(stick_), 0);
    down_.resize(size_t(buttons), false);
    for (int i = 0; i < buttons; ++i) {
        const bool down = SDL_JoystickGetButton(stick_, i) != 0;
        if (down && !down_[size_t(i)]) {
            QMetaObject::invokeMethod(
                this,
                [this, button = i + 1] {
                    if (enabled_)
                        emit ButtonDown(button);
                },
                Qt::QueuedConnection);
        }
        down_[size_t(i)] = down;
    }
}
