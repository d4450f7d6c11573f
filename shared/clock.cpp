/*
 * Supplies the system time or a running test time; one mutex keeps the start and its timer paired
 * across threads.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace {
struct TestClock {
    QMutex mutex;
    QDateTime start;
    QElapsedTimer elapsed;
};
TestClock& Clock() {
    static TestClock clock;
    return clock;
}
} // namespace

QDateTime Now() {
    TestClock& c = Clock();
    QMutexLocker lock(&c.mutex);
    // A default QDateTime is invalid, so the real clock applies until a test sets a start.
    if (!c.start.isValid())
        return QDateTime::currentDateTime();
    return c.start.addMSecs(c.elapsed.elapsed());
}

void SetClockForTest(const QDateTime& start) {
    TestClock& c = Clock();
    QMutexLocker lock(&c.mutex);
    c.start = start;
    c.elapsed.start();
}
