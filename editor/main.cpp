// Sequara, the AutoCart editor. A file named on the command line is opened at start.
#include "frmmain.h"
#include "msgbox_window.h"
#include "version.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("sequara " JINGLOX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Usage: sequara [FILE]\n\n"
                       "  FILE        an AutoCart file (.acr) to open; quotes around it are "
                       "removed\n"
                       "  --help      this text\n"
                       "  --version   the version\n",
                       stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    // Message boxes without a title of their own (the favourites dialog's) carry this name.
    QCoreApplication::setApplicationName("AutoCart Editor");
    QCoreApplication::setApplicationVersion(JINGLOX_VERSION);
    // The desktop matches the window with its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName("org.jinglox.Sequara");
    InstallMsgBoxWindow();
    frmMain window;
    window.Form_Load(EditorCommandLine(QCoreApplication::arguments()));
    window.show();
    return app.exec();
}
