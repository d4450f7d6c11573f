#pragma once
// Dead air: the output's level stays below a threshold for a set time while the player is on
// air. Fed with the peak level of each stretch of output and the time at its end, so it runs the
// same in virtual time as on a real clock.
#include <QtGlobal>
#include <optional>

class SilenceAlarm {
public:
    enum class Change { None, Raised, Cleared };

    SilenceAlarm(double thresholdDbfs, double seconds);

    // The peak (dBFS) of the output up to nowMs, and whether the player is on air. Raised once
    // when the silence has lasted the set time; Cleared when sound returns or the player goes
    // off air while raised.
    Change Feed(double peakDbfs, qint64 nowMs, bool onAir);
    bool IsRaised() const { return raised_; }
    // Milliseconds of silence so far (0 while there is sound or off air).
    qint64 SilentMs(qint64 nowMs) const;

private:
    double threshold_;
    qint64 limitMs_;
    std::optional<qint64> silentSince_, lastFeed_;
    bool raised_ = false;
};
