/*
 * Wraps a libebur128 state in momentary mode, fixed at two channels: Add feeds it, LoudnessLufs
 * reads it, and both tolerate a state that could not be created.
 */
#include "momentarymeter.h"

#include <cmath>

MomentaryMeter::MomentaryMeter(int rate)
    : rate_(rate), state_(ebur128_init(2, unsigned(rate > 0 ? rate : 48000), EBUR128_MODE_M)) {}

MomentaryMeter::~MomentaryMeter() {
    if (state_)
        ebur128_destroy(&state_);
}

void MomentaryMeter::Add(const float* samples, size_t frames) {
    if (state_ && frames > 0)
        ebur128_add_frames_float(state_, samples, frames);
}

double MomentaryMeter::LoudnessLufs() const {
    double m = -HUGE_VAL;
    if (state_)
        ebur128_loudness_momentary(state_, &m);
    return std::isfinite(m) ? m : -INFINITY;
}
