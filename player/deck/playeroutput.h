#pragma once
// A run's playback over the window's two controls: WAV files through the WAV control, MP3 files
// through the MP3 control, the next file of either kind queued after the one that plays.
#include "runsequencer.h"

class WaveControl;
class Mp3Control;
class Voice;

class PlayerOutput : public RunOutput {
public:
    PlayerOutput(WaveControl* wave, Mp3Control* mp3) : wave_(wave), mp3_(mp3) {}

    quint64 Start(const QString& path, qint64 startMs) override;
    quint64 Queue(const QString& path) override;
    bool QueuedBegan() const override;
    qint64 RemainingMs() const override;
    quint64 TakeQueued() override;
    void DropQueued() override;
    void Stop() override;

private:
    const Voice* Playing() const;

    WaveControl* wave_;
    Mp3Control* mp3_;
    enum class Kind { None, Wav, Mp3 };
    Kind queued_ = Kind::None;
    // The control of the file that sounds, as the run knows it: the engine may have handed over
    // to the queued file before the control of the one before heard of its end.
    Kind playing_ = Kind::None;
};
