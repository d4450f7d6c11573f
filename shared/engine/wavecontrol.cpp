#include "wavecontrol.h"

#include "audioengine.h"
#include "voice.h"

#include <algorithm>
#include <utility>

WaveControl::WaveControl(QObject* parent) : QObject(parent) {
    AudioEngine::Instance(); // the device opens with the first control, not with the first file
}

WaveControl::~WaveControl() = default;

PlaybackError WaveControl::setWaveFileName(const QString& path) {
    voice_.reset();
    fileName_.clear();
    SetState(4);
    if (path.isEmpty())
        return {};
    PlaybackError error;
    voice_ = Voice::Open(path, &error);
    if (voice_)
        fileName_ = path;
    return error;
}

QString WaveControl::WaveFileName() const {
    return fileName_;
}

void WaveControl::setWaveCommand(int command) {
    if (!voice_)
        return;
    switch (command) {
    case 1: {
        start_ = ++starts_;
        voice_->Start(startPosition_, EndReporter(start_), output_);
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

// Runs on the decoding thread; the end is handled on the UI thread.
std::function<void()> WaveControl::EndReporter(quint64 start) {
    return [this, start] {
        QMetaObject::invokeMethod(
            this, [this, start] { VoiceEnded(start); }, Qt::QueuedConnection);
    };
}

PlaybackError WaveControl::QueueAfter(const QString& path, const Voice* previous) {
    DropQueued();
    PlaybackError error;
    queued_ = Voice::Open(path, &error);
    if (!queued_)
        return error;
    queuedName_ = path;
    queuedStart_ = ++starts_;
    // With nothing playing to follow, it waits and starts when taken.
    if (previous)
        queued_->StartAfter(*previous, EndReporter(queuedStart_));
    return {};
}

void WaveControl::TakeQueued() {
    if (!queued_)
        return;
    voice_ = std::move(queued_);
    if (!voice_->Started())
        voice_->Start(0, EndReporter(queuedStart_), output_);
    fileName_ = std::exchange(queuedName_, QString());
    start_ = queuedStart_;
    startPosition_ = 0;
    state_ = 4; // a state change is reported even when the previous file was this control's
    SetState(1);
}

void WaveControl::DropQueued() {
    queued_.reset();
    queuedName_.clear();
}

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
    if (start != start_ || state_ == 4 || !voice_)
        return;
    voice_->Stop();
    SetState(4);
    emit WaveDone();
}
