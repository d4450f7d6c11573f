/*
 * Drives playback through three voice slots: the loaded voice, a queued one that may already be
 * chained to another voice, and a tail left sounding after a hand-over. Commands act on the loaded
 * voice and move the state between 1, 2 and 4; TakeQueued shifts the queued voice into the loaded
 * slot, and in a segue the former one becomes the tail. Voice events arrive in OnEvent, which
 * passes them on as signals and stops the control only for the loaded start's end. Gain and end
 * point must be set before the start or queueing that uses them.
 */
#include "wavecontrol.h"

#include "audioengine.h"
#include "voice.h"

#include <algorithm>
#include <utility>

WaveControl::WaveControl(QObject* parent) : QObject(parent) {
    AudioEngine::Instance(); // the device opens with the first control, not with the first file
}

// Defined here, where Voice is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
WaveControl::~WaveControl() = default;

PlaybackError WaveControl::setWaveFileName(const QString& path) {
    tail_.reset();
    voice_.reset();
    fileName_.clear();
    SetState(4);
    if (path.isEmpty())
        return {};
    PlaybackError error;
    voice_ = OpenVoice(path, &error);
    if (voice_)
        fileName_ = path;
    return error;
}

void WaveControl::setWaveVoice(std::unique_ptr<Voice> voice, const QString& path) {
    voice_.reset();
    fileName_.clear();
    SetState(4);
    voice_ = Adopt(std::move(voice));
    if (voice_)
        fileName_ = path;
}

std::unique_ptr<Voice> WaveControl::OpenVoice(const QString& path, PlaybackError* error) {
    return Adopt(Voice::Open(path, error));
}

std::unique_ptr<Voice> WaveControl::Adopt(std::unique_ptr<Voice> voice) {
    if (voice) {
        voice->SetEventHandler(this, [this](const VoiceEvent& event) { OnEvent(event); });
        voice->SetDuck(duck_);
    }
    return voice;
}

void WaveControl::setDuck(float factor) {
    duck_ = factor;
    for (Voice* v : {voice_.get(), queued_.get(), tail_.get()})
        if (v)
            v->SetDuck(factor);
}

QString WaveControl::WaveFileName() const {
    return fileName_;
}

void WaveControl::setWaveCommand(int command) {
    // Comes before the voice_ check because after LetPlayOut the tail can sound while no voice is
    // loaded.
    if (command == 4)
        StopTail();
    if (!voice_)
        return;
    switch (command) {
    case 1: {
        voice_->SetGain(gain_);
        voice_->SetEndMs(endMs_);
        start_ = voice_->Start(startPosition_, output_);
        // The position serves one start: set 5000 and play twice, and the second play begins at 0.
        startPosition_ = 0;
        SetState(1);
        break;
    }
    case 2:
        if (state_ == 1) {
            voice_->SetPaused(true);
            SetState(2);
        }
        break;
    case 3:
        if (state_ == 2) {
            voice_->SetPaused(false);
            SetState(1);
        }
        break;
    case 4:
        voice_->Stop();
        SetState(4);
        break;
    default:
        break;
    }
}

void WaveControl::OnEvent(const VoiceEvent& event) {
    switch (event.kind) {
    case VoiceEvent::Kind::Began:
        emit Began(event.start, event.deviceFrame);
        break;
    case VoiceEvent::Kind::ReadFailed:
        emit ReadFailed(event.start, event.reason);
        break;
    case VoiceEvent::Kind::Ended:
        emit Ended(event.start, event.deviceFrame);
        VoiceEnded(event.start);
        break;
    }
}

PlaybackError WaveControl::QueueAfter(const QString& path, const Voice* previous, int fromMs,
                                      int segueAtMs, int overlapMs) {
    // Dropped before opening, so a failed open leaves nothing queued.
    DropQueued();
    PlaybackError error;
    auto voice = Voice::Open(path, &error);
    if (!voice)
        return error;
    QueueAfter(std::move(voice), path, previous, fromMs, segueAtMs, overlapMs);
    return {};
}

void WaveControl::QueueAfter(std::unique_ptr<Voice> voice, const QString& path,
                             const Voice* previous, int fromMs, int segueAtMs, int overlapMs) {
    DropQueued();
    queued_ = Adopt(std::move(voice));
    queuedName_ = path;
    queued_->SetGain(gain_);
    queued_->SetEndMs(endMs_);
    // With nothing playing to follow, it waits and starts when taken.
    queuedFromMs_ = fromMs;
    queuedSegue_ = previous && segueAtMs >= 0;
    // 0 marks a voice not yet started. A segueAtMs of 0 is still a segue; -1 chains sample to
    // sample.
    queuedStart_ = !previous      ? 0
                   : queuedSegue_ ? queued_->SegueAfter(*previous, fromMs, segueAtMs, overlapMs)
                                  : queued_->StartAfter(*previous, fromMs);
}

void WaveControl::TakeQueued() {
    if (!queued_)
        return;
    // Without a segue, or once stopped, the old voice is destroyed by the next assignment instead.
    if (queuedSegue_ && state_ != 4)
        tail_ = std::move(voice_); // plays on under the next file to its cut
    voice_ = std::move(queued_);
    if (!voice_->Started())
        queuedStart_ = voice_->Start(queuedFromMs_, output_);
    fileName_ = std::exchange(queuedName_, QString());
    start_ = queuedStart_;
    startPosition_ = 0;
    state_ = 4; // a state change is reported even when the previous file was this control's
    SetState(1);
}

void WaveControl::DropQueued() {
    // queuedStart_ keeps its old number, so readers must check queued_ first.
    queued_.reset();
    queuedSegue_ = false;
    queuedName_.clear();
}

QString WaveControl::FileOfStart(quint64 start) const {
    if (start != 0 && start == start_)
        return fileName_;
    if (start != 0 && queued_ && start == queuedStart_)
        return queuedName_;
    return {};
}

void WaveControl::LetPlayOut() {
    if (!voice_ || state_ == 4)
        return;
    tail_ = std::move(voice_);
    fileName_.clear();
    SetState(4);
}

void WaveControl::PauseTail(bool on) {
    if (tail_)
        tail_->SetPaused(on);
}

void WaveControl::StopTail() {
    tail_.reset();
}

// The control keeps ownership; the pointer dies with the voice, for instance when another file is
// loaded.
const Voice* WaveControl::PlayingVoice() const {
    return state_ == 1 || state_ == 2 ? voice_.get() : nullptr;
}

int WaveControl::WaveState() const {
    return state_;
}

int WaveControl::WaveLength() const {
    return voice_ ? voice_->LengthMs() : 0;
}

int WaveControl::WavePosition() const {
    if (!voice_ || state_ == 4)
        return 0;
    return std::min(voice_->PositionMs(), voice_->LengthMs());
}

void WaveControl::setWaveStartPosition(int ms) {
    startPosition_ = std::max(ms, 0);
}

// Kept for the windows that set it; it changes nothing in playback.
void WaveControl::setWaveOption(bool) {}

void WaveControl::SetState(int state) {
    if (state_ == state)
        return;
    state_ = state;
    emit StateChanged(state);
}

void WaveControl::VoiceEnded(quint64 start) {
    // Ended was emitted just before, so a directly connected slot may have called TakeQueued
    // already; start_ then differs and the new file plays on. A file released by LetPlayOut also
    // stops here, without WaveDone.
    if (start != start_ || state_ == 4 || !voice_)
        return;
    voice_->Stop();
    SetState(4);
    emit WaveDone();
}

bool WaveControl::QueuedBegan() const {
    return queued_ && queued_->HasBegun(queuedStart_);
}
