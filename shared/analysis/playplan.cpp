/*
 * Turns a file's figures and the sound settings into a play plan, then compares two plans to place
 * the hand-over between them. PlanPlay makes a plan for each file by itself; SegueAtMs decides
 * whether a pair may overlap, and SegueSoonerMs derives the time saved from that decision.
 */
#include "playplan.h"

#include <algorithm>
#include <cmath>

namespace {
// Where the file stops sounding under plan, ms into it.
qint64 EndOf(const PlayPlan& plan, qint64 fileLengthMs) {
    return PlayedLengthMs(plan, fileLengthMs) + plan.StartMs;
}
} // namespace

PlayPlan PlanPlay(const FileAnalysis* figures, const SoundSettings& s, bool carts) {
    PlayPlan plan;
    if (!figures)
        return plan;
    if (s.Loudness) {
        const double target = carts ? s.CartsTargetLufs : s.ProgrammeTargetLufs;
        // Decibels to a linear factor: -6 dB gives about 0.5.
        plan.Gain =
            float(std::pow(10.0, LoudnessGainDb(*figures, target, s.TruePeakCeilingDbtp) / 20));
    }
    // A file without sound above the floor has cue points at its ends: it plays as it is.
    if (s.CuePoints && figures->CueOutMs > figures->CueInMs) {
        plan.StartMs = figures->CueInMs;
        if (figures->CueOutMs < figures->LengthMs)
            plan.EndMs = figures->CueOutMs;
    }
    plan.LengthMs = figures->LengthMs;
    // Start and end must be set by now, as EndOf reads them: a segue point at or past the played
    // end is no segue.
    if (s.Segue && figures->SegueMs > plan.StartMs &&
        figures->SegueMs < EndOf(plan, figures->LengthMs)) {
        plan.SegueMs = figures->SegueMs;
        plan.SegueOverlapMs = int(std::lround(s.SegueOverlapSeconds * 1000));
    }
    return plan;
}

qint64 PlayedLengthMs(const PlayPlan& plan, qint64 fileLengthMs) {
    const qint64 end = plan.EndMs >= 0 ? std::min<qint64>(plan.EndMs, fileLengthMs) : fileLengthMs;
    return std::max<qint64>(0, end - plan.StartMs);
}

int SegueAtMs(const PlayPlan& playing, const PlayPlan& next) {
    const auto longEnough = [](const PlayPlan& plan) {
        return plan.LengthMs >= 0 && PlayedLengthMs(plan, plan.LengthMs) >= SegueMinLengthMs;
    };
    if (playing.SegueMs < 0 || !longEnough(playing) || !longEnough(next))
        return -1;
    return playing.SegueMs;
}

qint64 SegueSoonerMs(const PlayPlan& playing, const PlayPlan& next) {
    const int at = SegueAtMs(playing, next);
    // With a played end at 180000 ms and a segue at 177000, the next file starts 3000 ms sooner.
    return at < 0 ? 0 : EndOf(playing, playing.LengthMs) - at;
}
