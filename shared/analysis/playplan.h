#pragma once
// How a file goes to air, from its figures and the [Sound] settings: the gain, where it starts
// and where it ends. A file not analysed yet plays as it is.
#include "analysis.h"
#include "soundsettings.h"

#include <QtGlobal>

struct PlayPlan {
    float Gain = 1;  // linear
    int StartMs = 0; // where a file played from its beginning starts
    int EndMs = -1;  // where it ends; negative: at the end of the file

    bool operator==(const PlayPlan&) const = default;
};

// figures is null for a file not analysed yet; carts: the file plays on the carts output.
PlayPlan PlanPlay(const FileAnalysis* figures, const SoundSettings& settings, bool carts);

// What a file plays for under plan, of fileLengthMs in all.
qint64 PlayedLengthMs(const PlayPlan& plan, qint64 fileLengthMs);
