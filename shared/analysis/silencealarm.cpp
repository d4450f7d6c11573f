/*
 * Turns timed peak readings into at most one Raised and one Cleared per silence, dating each
 * silence from the feed before its first quiet reading.
 */
#include "silencealarm.h"

#include <cmath>

SilenceAlarm::SilenceAlarm(double thresholdDbfs, double seconds)
    : threshold_(thresholdDbfs), limitMs_(qint64(std::llround(seconds * 1000))) {}

SilenceAlarm::Change SilenceAlarm::Feed(double peakDbfs, qint64 nowMs, bool onAir) {
    const std::optional<qint64> previous = lastFeed_;
    lastFeed_ = nowMs;
    if (!onAir || peakDbfs >= threshold_) {
        silentSince_.reset();
        if (!raised_)
            return Change::None;
        raised_ = false;
        return Change::Cleared;
    }
    // The stretch just measured began at the previous feed.
    if (!silentSince_)
        silentSince_ = previous.value_or(nowMs);
    // With a 15 s limit, a loud feed at 0 ms and quiet ones at 500 and 15000 raise at 15000, since
    // 15000 - 0 is not below 15000.
    if (raised_ || nowMs - *silentSince_ < limitMs_)
        return Change::None;
    raised_ = true;
    return Change::Raised;
}

qint64 SilenceAlarm::SilentMs(qint64 nowMs) const {
    return silentSince_ ? nowMs - *silentSince_ : 0;
}
