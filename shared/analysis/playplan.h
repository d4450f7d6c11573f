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
    // With segue on: where the next file of a run may begin over this one's ending, and how long
    // this one may go on under it; SegueMs negative: none.
    int SegueMs = -1;
    int SegueOverlapMs = 0;
    int LengthMs = -1; // the whole file's length; negative: not known (not analysed)

    bool operator==(const PlayPlan&) const = default;
};

// figures is null for a file not analysed yet; carts: the file plays on the carts output.
PlayPlan PlanPlay(const FileAnalysis* figures, const SoundSettings& settings, bool carts);

// What a file plays for under plan, of fileLengthMs in all.
qint64 PlayedLengthMs(const PlayPlan& plan, qint64 fileLengthMs);

// Files shorter than this (as they play) never segue, as the playing file nor as the next.
constexpr int SegueMinLengthMs = 10000;

// Where in the playing file the next one begins (ms into the playing file) when the one hands
// over to the other on a segue; -1 for the plain hand-over at its end: the playing file has no
// segue point, or either is shorter than SegueMinLengthMs or of a length not known.
int SegueAtMs(const PlayPlan& playing, const PlayPlan& next);
// How much sooner than at its end the playing file hands over to next: 0 without a segue.
qint64 SegueSoonerMs(const PlayPlan& playing, const PlayPlan& next);
