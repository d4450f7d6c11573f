// Jinglox, the studio player. "--no-splash" skips the one-second splash window; a file named on
// the command line (a layout .lyt or an AutoCart file) is opened once the window has started.
#include "frmjinglox.h"
#include "msgbox_window.h"
#include "version.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// SIGTERM, SIGHUP and SIGINT (shut-down, log-out, a closed terminal, Ctrl+C) end the program
// at once, without the operator's question or any other box, writing what a normal exit writes,
// within two seconds. The handler only wakes the event loop; the window does the work there.
void onSignal(int) {
    const int savedErrno = errno;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = savedErrno;
}

const char* const kUsage = R"(Usage: jinglox [--no-splash] [FILE]

  FILE          a layout (.lyt) to load, or an AutoCart file (.acr) to load into the AutoCart list
  --no-splash   start without the one-second splash window
  --help        this text
  --version     the version
)";
} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("jinglox " JINGLOX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Jinglox");
    QApplication::setApplicationVersion(JINGLOX_VERSION);
    // The desktop matches the window with its menu entry and icon by this name.
    QApplication::setDesktopFileName("org.jinglox.Jinglox");
    InstallMsgBoxWindow();
    bool splash = true;
    QString file;
    for (const QString& arg : QApplication::arguments().mid(1)) {
        if (arg == "--no-splash")
            splash = false;
        else if (!arg.startsWith("--") && file.isEmpty())
            file = QFileInfo(arg).absoluteFilePath(); // kept in the layout and resume status
    }

    frmJinglox window;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
            window.ExitOnSignal();
        });
        // A full pipe drops a signal rather than blocking the handler; one byte is enough.
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(sig, &action, nullptr);
    }
    window.Form_Load(splash);
    window.show();
    if (!file.isEmpty() && !window.Exiting)
        window.OpenFile(file);
    return app.exec();
}
