#pragma once
// A run's playback over the window's two controls: WAV files through the WAV control, MP3 files
// through the MP3 control, the next file of either kind queued after the one that plays. Each
// file goes to air by its plan: its loudness gain, and its cue points (a file played from its
// beginning starts at its first sound and ends after its last). With segue on, the next file of
// a run may begin at the playing one's segue point, the playing one going on under it for the
// overlap as a tail of its control.
#include "playplan.h"
#include "runsequencer.h"

#include <functional>

class WaveControl;
class Mp3Control;
class Voice;

class PlayerOutput : public RunOutput {
public:
    using Planner = std::function<PlayPlan(const QString& path, const FileStamp& stamp)>;
    PlayerOutput(WaveControl* wave, Mp3Control* mp3, Planner plan = {})
        : wave_(wave), mp3_(mp3), plan_(std::move(plan)) {}

    // Voice::Open; safe on any thread.
    OpenedFile Open(const QString& path) const override;
    quint64 Start(OpenedFile file, qint64 startMs) override;
    quint64 Queue(OpenedFile file, bool segue) override;
    // The same, opening path here and now.
    quint64 Start(const QString& path, qint64 startMs) { return Start(Open(path), startMs); }
    quint64 Queue(const QString& path, bool segue = false) { return Queue(Open(path), segue); }
    bool QueuedBegan() const override;
    qint64 RemainingMs() const override;
    quint64 TakeQueued() override;
    void DropQueued() override;
    void Stop() override;
    // Where the playing file ends, in ms into the file; negative: at its end.
    int EndMs() const { return playingPlan_.EndMs; }
    // The playing file's segue point, in ms into the file; negative: none.
    int SegueMs() const { return playingPlan_.SegueMs; }

private:
    const Voice* Playing() const;
    // The plan of the opened file, handed to both controls for their next start.
    PlayPlan Apply(const OpenedFile& file);

    WaveControl* wave_;
    Mp3Control* mp3_;
    Planner plan_;
    enum class Kind { None, Wav, Mp3 };
    Kind queued_ = Kind::None;
    bool queuedSegue_ = false;
    // The control of the file that sounds, as the run knows it: the engine may have handed over
    // to the queued file before the control of the one before heard of its end.
    Kind playing_ = Kind::None;
    PlayPlan playingPlan_, queuedPlan_;
};
