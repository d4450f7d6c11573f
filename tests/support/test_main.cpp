// Every test program runs headless: offscreen windows, SDL's dummy audio driver, a temporary
// program directory, and one application object for the whole run: a widget application for the
// programs that test windows, a core one for the rest.
#include "testenv.h"

#include <gtest/gtest.h>
#ifdef JINGLOX_TEST_WIDGETS
#include "msgbox_window.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    FreshHome();
    TestApplication app(argc, argv);
#ifdef JINGLOX_TEST_WIDGETS
    InstallMsgBoxWindow();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
