#pragma once
// The one place the programs read the date and time from, so that tests can move the clock (day
// log names, midnight, TimeStamp keys, resume arithmetic).
#include <QDateTime>

QDateTime Now();

// From now on Now() runs on from start at the real pace. An invalid start restores the real clock.
void SetClockForTest(const QDateTime& start);
