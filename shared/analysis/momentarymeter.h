#pragma once
// The momentary loudness (400 ms, ITU-R BS.1770) of a stream of stereo samples, for a level
// meter. Fed off the device callback, from the output's tap.
#include <cstddef>

#include <ebur128.h>

class MomentaryMeter {
public:
    explicit MomentaryMeter(int rate);
    ~MomentaryMeter();
    MomentaryMeter(const MomentaryMeter&) = delete;
    MomentaryMeter& operator=(const MomentaryMeter&) = delete;

    int Rate() const { return rate_; }
    // Interleaved stereo frames.
    void Add(const float* samples, size_t frames);
    // LUFS of the last 400 ms; minus infinity in silence.
    double LoudnessLufs() const;

private:
    int rate_;
    ebur128_state* state_;
};
