/*
 * Plays one file at a time through a current voice, with a queued voice that may follow it and a
 * tail that plays out after losing its place. QueueAfter prepares the follower against the playing
 * voice, and TakeQueued makes it current. Voice events come back through OnEvent, which passes
 * them on as signals and lets only the current start's end change the playing state. Start numbers
 * tie events to files, with 0 meaning no start.
 */
#include "mp3control.h"

#include "audioengine.h"
#include "voice.h"

#include <algorithm>
#include <utility>

Mp3Control::Mp3Control(QObject* parent) : QObject(parent) {
    AudioEngine::Instance(); // the device opens with the first control, not with the first file
}

Mp3Control::~Mp3Control() = default;

// The old file is closed before the new one is tried, so a failed open leaves the control empty.
PlaybackError Mp3Control::Mp3Open(const QString& path) {
    Mp3Close();
    PlaybackError error;
    voice_ = OpenVoice(path, &error);
    if (voice_)
        fileName_ = path;
    return error;
}

void Mp3Control::Mp3OpenVoice(std::unique_ptr<Voice> voice, const QString& path) {
    Mp3Close();
    voice_ = Adopt(std::move(voice));
    if (voice_)
        fileName_ = path;
}

std::unique_ptr<Voice> Mp3Control::OpenVoice(const QString& path, PlaybackError* error) {
    return Adopt(Voice::Open(path, error));
}

// The one place where a voice gets its handler and the present duck factor; setDuck reaches only
// voices already held.
std::unique_ptr<Voice> Mp3Control::Adopt(std::unique_ptr<Voice> voice) {
    if (voice) {
        voice->SetEventHandler(this, [this](const VoiceEvent& event) { OnEvent(event); });
        voice->SetDuck(duck_);
    }
    return voice;
}

void Mp3Control::setDuck(float factor) {
    duck_ = factor;
    for (Voice* v : {voice_.get(), queued_.get(), tail_.get()})
        if (v)
            v->SetDuck(factor);
}

void Mp3Control::Mp3Play() {
    Mp3PlayFrom(0);
}

// While paused this resumes where the file stood and ignores ms.
void Mp3Control::Mp3PlayFrom(int ms) {
    if (!voice_)
        return;
    if (paused_) {
        Mp3Resume();
        return;
    }
    if (playing_)
        return;
    // Gain and end point are read when Start files its request, so they must be set before it.
    voice_->SetGain(gain_);
    voice_->SetEndMs(endMs_);
    start_ = voice_->Start(ms, output_);
    playing_ = true;
    emit StateChanged();
}

void Mp3Control::Mp3Stop() {
    StopTail();
    if (!playing_)
        return;
    voice_->Stop();
    playing_ = false;
    paused_ = false;
    emit StateChanged();
}

void Mp3Control::OnEvent(const VoiceEvent& event) {
    switch (event.kind) {
    case VoiceEvent::Kind::Began:
        emit Began(event.start, event.deviceFrame);
        break;
    case VoiceEvent::Kind::ReadFailed:
        emit ReadFailed(event.start, event.reason);
        break;
    case VoiceEvent::Kind::Ended:
        // Ended goes out first: a directly connected slot may call TakeQueued, which changes
        // start_, and VoiceEnded then leaves the new file alone.
        emit Ended(event.start, event.deviceFrame);
        VoiceEnded(event.start);
        break;
    }
}

PlaybackError Mp3Control::QueueAfter(const QString& path, const Voice* previous, int fromMs,
                                     int segueAtMs, int overlapMs) {
    DropQueued();
    PlaybackError error;
    auto voice = Voice::Open(path, &error);
    if (!voice)
        return error;
    QueueAfter(std::move(voice), path, previous, fromMs, segueAtMs, overlapMs);
    return {};
}

// The voice must not be null, as it is used right after Adopt.
void Mp3Control::QueueAfter(std::unique_ptr<Voice> voice, const QString& path,
                            const Voice* previous, int fromMs, int segueAtMs, int overlapMs) {
    DropQueued();
    queued_ = Adopt(std::move(voice));
    queuedName_ = path;
    queued_->SetGain(gain_);
    queued_->SetEndMs(endMs_);
    // With nothing playing to follow, it waits and starts when taken.
    queuedFromMs_ = fromMs;
    queuedSegue_ = previous && segueAtMs >= 0;
    // With segueAtMs 10000, overlapMs 2000 and a 48000 Hz device, the follow point is frame 480000
    // and the cut frame 576000.
    queuedStart_ = !previous      ? 0
                   : queuedSegue_ ? queued_->SegueAfter(*previous, fromMs, segueAtMs, overlapMs)
                                  : queued_->StartAfter(*previous, fromMs);
}

void Mp3Control::TakeQueued() {
    if (!queued_)
        return;
    if (queuedSegue_ && playing_)
        tail_ = std::move(voice_); // plays on under the next file to its cut
    voice_ = std::move(queued_);
    fileName_ = std::exchange(queuedName_, QString());
    // A voice queued behind another has started already; a second Start would stop it and give it
    // a new number.
    if (!voice_->Started())
        queuedStart_ = voice_->Start(queuedFromMs_, output_);
    start_ = queuedStart_;
    playing_ = true;
    paused_ = false;
    emit StateChanged();
}

void Mp3Control::DropQueued() {
    queued_.reset();
    queuedSegue_ = false;
    queuedName_.clear();
}

// Voices share one counter for start numbers, so a number matches at most one file. A tail's file
// is no longer known here.
QString Mp3Control::FileOfStart(quint64 start) const {
    if (start != 0 && start == start_)
        return fileName_;
    if (start != 0 && queued_ && start == queuedStart_)
        return queuedName_;
    return {};
}

// start_ keeps the tail's number, but with playing_ false its end raises no Mp3Done.
void Mp3Control::LetPlayOut() {
    if (!playing_)
        return;
    tail_ = std::move(voice_);
    fileName_.clear();
    playing_ = false;
    paused_ = false;
    emit StateChanged();
}

void Mp3Control::PauseTail(bool on) {
    if (tail_)
        tail_->SetPaused(on);
}

// Destroying a voice also stops it.
void Mp3Control::StopTail() {
    tail_.reset();
}

const Voice* Mp3Control::PlayingVoice() const {
    return playing_ ? voice_.get() : nullptr;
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
    fileName_.clear();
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

// The flags are cleared before the signals, so a slot may start playback again at once.
void Mp3Control::VoiceEnded(quint64 start) {
    if (start != start_ || !playing_)
        return;
    voice_->Stop();
    playing_ = false;
    paused_ = false;
    emit StateChanged();
    emit Mp3Done();
}

// Asks the voice directly, so it can be true before the Began event is delivered.
bool Mp3Control::QueuedBegan() const {
    return queued_ && queued_->HasBegun(queuedStart_);
}
