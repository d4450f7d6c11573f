// Windows open whole on their screen, whatever size and place they remember.
#include "frmjinglox.h"
#include "frmmain.h"
#include "screenfit.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {
// Rectangles are compared as text so that a failure reads like "100,100 800x600".
std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}
} // namespace

TEST(ScreenFit, FitsAFrameIntoTheArea) {
    const QRect screen(0, 0, 1920, 1080);
    // Its left edge is not 0, so a fit that forgets the area's own offset shows up: the right edge
    // is 1920 + 1280 = 3200, and a frame 800 wide ends up at 2400.
    const QRect second(1920, 0, 1280, 1024); // right of the first
    // An empty minimum is an invalid QSize and sets no lower limit. A real one wins over the area:
    // 900x700 shrinks to 700x500, not 640x480, and sticks out at the right and bottom while its
    // top-left stays inside.
    const struct {
        const char* what;
        QRect frame, area;
        QSize minimum;
        QRect fitted;
    } cases[] = {
        {"inside stays", {100, 100, 800, 600}, screen, {}, {100, 100, 800, 600}},
        {"exactly the area", screen, screen, {}, screen},
        {"larger, centred above the top-left", {-248, -72, 2100, 1274}, screen, {}, screen},
        {"wider only", {-10, 200, 2000, 600}, screen, {}, {0, 200, 1920, 600}},
        {"past the right and bottom", {1500, 900, 800, 600}, screen, {}, {1120, 480, 800, 600}},
        {"above and left", {-50, -20, 800, 600}, screen, {}, {0, 0, 800, 600}},
        {"on the second screen", {3000, 900, 800, 600}, second, {}, {2400, 424, 800, 600}},
        {"minimum above the area keeps the top-left in",
         {-100, -100, 900, 700},
         {0, 0, 640, 480},
         {700, 500},
         {0, 0, 700, 500}},
        {"minimum that fits", {0, 0, 2500, 1500}, screen, {700, 500}, screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(FitRectToArea(c.frame, c.area, c.minimum)), Text(c.fitted));
    }
}

// A size remembered from a larger screen (or a smaller scale factor) opens whole on this one,
// in both programs.
TEST(ScreenFit, RememberedSizeLargerThanTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        const QString home = FreshHome();
        // The size is stored before the window is built and loaded, and is far larger than usual
        // screens, so it has to be cut down.
        WriteBytes(home + "/Jinglox.ini",
                   "[Options]\r\nRememberSize=1\r\nWidth=40000\r\nHeight=30000\r\n");
        frmJinglox w;
        // With an empty handler a call to ExitProgram does nothing here.
        w.ExitProgram = [] {};
        w.Form_Load(false);
        w.show();
        // The frame is checked, not just the client area, so title bar and borders must fit as
        // well.
        EXPECT_TRUE(area.contains(w.frameGeometry())) << Text(w.frameGeometry());
    }
    {
        const QString home = FreshHome();
        // The second program has its own file, section and switch for the same rule; the first
        // window is already destroyed at the end of its block.
        WriteBytes(home + "/Sequara.ini",
                   "[General]\r\nSaveSize=1\r\nWidth=40000\r\nHeight=30000\r\n");
        frmMain e;
        e.ExitProgram = [] {};
        e.Form_Load();
        e.show();
        EXPECT_TRUE(area.contains(e.frameGeometry())) << Text(e.frameGeometry());
    }
}
