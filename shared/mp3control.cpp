/*
 * Plays one file at a time through a Voice, with playing_ and paused_ as the state most methods
 * test before they act. Opening goes through closing, and closing through stopping, so the earlier
 * file ends before the next is loaded. An end reached by the voice arrives as a queued call to
 * VoiceEnded.
 */
#include "mp3control.h"

#include "audioengine.h"
#include "voice.h"

#include <algorithm>

Mp3Control::Mp3Control(QObject* parent) : QObject(parent) {
    AudioEngine::Instance(); // the device opens with the first control, not with the first file
}

Mp3Control::~Mp3Control() = default;

PlaybackError Mp3Control::Mp3Open(const QString& path) {
    Mp3Close();
    PlaybackError error;
    voice_ = Voice::Open(path, &error);
    return error;
}

void Mp3Control::Mp3Play() {
    if (!voice_)
        return;
    // paused_ is set only while playing_ is, so this test must come first: the one below would
    // return and leave the file paused.
    if (paused_) {
        Mp3Resume();
        return;
    }
    if (playing_)
        return;
    const quint64 start = ++start_;
    // Runs on the voice's reader thread; the end is handled on the UI thread.
    voice_->Start(
        0,
        [this, start] {
            QMetaObject::invokeMethod(
                this, [this, start] { VoiceEnded(start); }, Qt::QueuedConnection);
        },
        output_);
    playing_ = true;
    emit StateChanged();
}

void Mp3Control::Mp3Stop() {
    if (!playing_)
        return;
    voice_->Stop();
    playing_ = false;
    paused_ = false;
    emit StateChanged();
}

void Mp3Control::Mp3Pause() {
    if (!playing_ || paused_)
        return;
    voice_->SetPaused(true);
    paused_ = true;
    emit StateChanged();
}

void Mp3Control::Mp3Resume() {
    if (!paused_)
        return;
    voice_->SetPaused(false);
    paused_ = false;
    emit StateChanged();
}

void Mp3Control::Mp3Close() {
    Mp3Stop();
    voice_.reset();
}

void Mp3Control::Mp3Seek(int ms) {
    if (playing_)
        voice_->Seek(ms);
}

int Mp3Control::Mp3Length() const {
    return voice_ ? voice_->LengthMs() : 0;
}

int Mp3Control::Mp3Position() const {
    if (!playing_)
        return 0;
    return std::min(voice_->PositionMs(), voice_->LengthMs());
}

bool Mp3Control::Mp3Playing() const {
    return playing_;
}
bool Mp3Control::Mp3Paused() const {
    return paused_;
}

void Mp3Control::VoiceEnded(quint64 start) {
    // If a file is stopped and started again while the end of start 1 is still queued, start_ is 2
    // and VoiceEnded(1) leaves the new playback alone.
    if (start != start_ || !playing_)
        return;
    voice_->Stop();
    playing_ = false;
    paused_ = false;
    emit StateChanged();
}
