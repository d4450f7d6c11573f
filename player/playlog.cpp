/*
 * The bodies here are empty, and the check returns false.
 */
#include "playlog.h"

// Not built yet.

void WriteLogEntry(const QString&, const QString&, int) {}
void WriteErrorLog(const QString&, const QString&) {}
bool CheckPlayFile(const QString&, bool, const QString&) {
    return false;
}
