#include "playplan.h"

#include <algorithm>
#include <cmath>

PlayPlan PlanPlay(const FileAnalysis* figures, const SoundSettings& s, bool carts) {
    PlayPlan plan;
    if (!figures)
        return plan;
    if (s.Loudness) {
        const double target = carts ? s.CartsTargetLufs : s.ProgrammeTargetLufs;
        plan.Gain =
            float(std::pow(10.0, LoudnessGainDb(*figures, target, s.TruePeakCeilingDbtp) / 20));
    }
    // A file without sound above the floor has cue points at its ends: it plays as it is.
    if (s.CuePoints && figures->CueOutMs > figures->CueInMs) {
        plan.StartMs = figures->CueInMs;
        if (figures->CueOutMs < figures->LengthMs)
            plan.EndMs = figures->CueOutMs;
    }
    return plan;
}

qint64 PlayedLengthMs(const PlayPlan& plan, qint64 fileLengthMs) {
    const qint64 end = plan.EndMs >= 0 ? std::min<qint64>(plan.EndMs, fileLengthMs) : fileLengthMs;
    return std::max<qint64>(0, end - plan.StartMs);
}
