#pragma once
// A run's playback over the window's two controls: WAV files through the WAV control, MP3 files
// through the MP3 control, the next file of either kind queued after the one that plays. Each
// file goes to air by its plan: its loudness gain, and its cue points (a file played from its
// beginning starts at its first sound and ends after its last).
#include "playplan.h"
#include "runsequencer.h"

#include <functional>

class WaveControl;
class Mp3Control;
class Voice;

class PlayerOutput : public RunOutput {
public:
    using Planner = std::function<PlayPlan(const QString& path)>;
    PlayerOutput(WaveControl* wave, Mp3Control* mp3, Planner plan = {})
        : wave_(wave), mp3_(mp3), plan_(std::move(plan)) {}

    bool Start(const QString& path, qint64 startMs) override;
    bool Queue(const QString& path) override;
    void TakeQueued() override;
    void DropQueued() override;
    void Stop() override;
    // Where the playing file ends, in ms into the file; negative: at its end.
    int EndMs() const { return playing_.EndMs; }

private:
    const Voice* Playing() const;
    // The plan of path, handed to both controls for their next start.
    PlayPlan Apply(const QString& path);

    WaveControl* wave_;
    Mp3Control* mp3_;
    Planner plan_;
    enum class Kind { None, Wav, Mp3 } queued_ = Kind::None;
    PlayPlan playing_, queuedPlan_;
};
