// The console buttons through SDL's virtual joystick: a press raises one ButtonDown on the UI
// thread, Button1 to Button4 read the held state, and a joystick plugged in later is picked up.
#include "joystick.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QThread>
#include <SDL.h>
#include <gtest/gtest.h>

namespace {
// A virtual joystick with four buttons, plugged in for the lifetime of the object.
class VirtualStick {
public:
    VirtualStick() {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 4, 0);
        stick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    }
    ~VirtualStick() {
        if (stick_)
            SDL_JoystickClose(stick_);
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool ok() const { return stick_ != nullptr; }
    void set(int button, bool down) {
        SDL_JoystickSetVirtualButton(stick_, button - 1, down ? SDL_PRESSED : SDL_RELEASED);
    }

private:
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};
} // namespace

TEST(Joystick, ButtonsRaiseButtonDownAndReadHeldState) {
    Joystick joystick;
    joystick.setEnabled(true);
    EXPECT_TRUE(joystick.Enabled());
    QSignalSpy downs(&joystick, &Joystick::ButtonDown);
    struct Seen {
        int button;
        bool held[4];
        bool uiThread;
    };
    QList<Seen> seen;
    QObject::connect(&joystick, &Joystick::ButtonDown, [&](int button) {
        seen.append(
            {button,
             {joystick.Button1(), joystick.Button2(), joystick.Button3(), joystick.Button4()},
             QThread::currentThread() == qApp->thread()});
    });
    // Plugged in after the control was enabled.
    VirtualStick stick;
    ASSERT_TRUE(stick.ok()) << SDL_GetError();

    stick.set(3, true);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0].button, 3);
    EXPECT_TRUE(seen[0].uiThread);
    EXPECT_FALSE(seen[0].held[0]);
    EXPECT_FALSE(seen[0].held[1]);
    EXPECT_TRUE(seen[0].held[2]);
    EXPECT_FALSE(seen[0].held[3]);

    // Button 2 goes down while 3 is still held: one event, both read as held.
    stick.set(2, true);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1].button, 2);
    EXPECT_TRUE(seen[1].held[1]);
    EXPECT_TRUE(seen[1].held[2]);

    // Releasing raises nothing; holding raises nothing more.
    stick.set(2, false);
    stick.set(3, false);
    ASSERT_TRUE(WaitUntil([&] { return !joystick.Button2() && !joystick.Button3(); }));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(downs.count(), 2);

    // Each new press is one more event.
    stick.set(1, true);
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2].button, 1);
    EXPECT_TRUE(seen[2].held[0]);
    stick.set(1, false);

    // Disabled: no events and no held state.
    joystick.setEnabled(false);
    stick.set(4, true);
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(downs.count(), 3);
    EXPECT_FALSE(joystick.Button4());
}

// A joystick pulled out and plugged in again is found again.
TEST(Joystick, ReplugIsPickedUp) {
    Joystick joystick;
    joystick.setEnabled(true);
    QSignalSpy downs(&joystick, &Joystick::ButtonDown);
    {
        VirtualStick first;
        ASSERT_TRUE(first.ok());
        first.set(4, true);
        ASSERT_TRUE(WaitUntil([&] { return downs.count() == 1; }));
    }
    WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(joystick.Button4());
    VirtualStick second;
    ASSERT_TRUE(second.ok());
    second.set(1, true);
    ASSERT_TRUE(WaitUntil([&] { return downs.count() == 2; }));
    EXPECT_EQ(downs.at(1).at(0).toInt(), 1);
}
