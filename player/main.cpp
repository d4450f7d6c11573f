// Jinglox, the studio player. "--no-splash" skips the one-second splash window.
#include "frmjinglox.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// SIGTERM and SIGINT (log-out, kill, Ctrl+C in a terminal) close the window as the operator
// would, so that the set-up and the normal-exit marker are written.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Jinglox");
    const bool splash = !QApplication::arguments().contains("--no-splash");

    frmJinglox window;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &c, 1);
            window.close();
        });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    window.Form_Load(splash);
    window.show();
    return app.exec();
}
