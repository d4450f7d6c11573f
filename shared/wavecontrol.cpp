/*
 * Plays one audio file at a time through a Voice and tells its progress as a state number: 1 after
 * a start, 2 while paused, 4 when stopped or without a file. A file must be set before any
 * command, since commands without a voice do nothing. The voice reports its end on its own thread,
 * so that report is queued to this object's thread, where it leads to state 4 and WaveDone.
 */
#include "wavecontrol.h"

#include "audioengine.h"
#include "voice.h"

#include <algorithm>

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
        // Each start has its own number, which its end report carries; a report still queued from
        // an earlier start no longer matches start_ and is dropped in VoiceEnded.
        const quint64 start = ++start_;
        // Runs on the voice's reader thread; the end is handled on the UI thread.
        voice_->Start(
            startPosition_,
            [this, start] {
                QMetaObject::invokeMethod(
                    this, [this, start] { VoiceEnded(start); }, Qt::QueuedConnection);
            },
            output_);
        // The position serves one start only; the next begins at 0 unless it is set again.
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
