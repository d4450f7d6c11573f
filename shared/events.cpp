#include "events.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

void ProcessEventsAndWait(int maxWaitMs) {
    if (!QCoreApplication::instance()) {
        QThread::msleep(qMax(0, maxWaitMs));
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (maxWaitMs <= 0)
        return;
    // The timer bounds the wait; any other event (a click, a signal from the audio thread) ends
    // it sooner. The dispatcher sleeps meanwhile, so no core is spun.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void DoEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
