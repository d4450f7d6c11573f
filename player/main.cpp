// Jinglox, the studio player. "--no-splash" skips the one-second splash window.
#include "frmjinglox.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// SIGTERM, SIGHUP and SIGINT (shut-down, log-out, a closed terminal, Ctrl+C) end the program
// at once, without the operator's question, writing what a normal exit writes. The handler
// only wakes the event loop; the window does the work there.
void onSignal(int) {
    const int savedErrno = errno;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = savedErrno;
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
            window.SaveAndExit();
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
    return app.exec();
}
