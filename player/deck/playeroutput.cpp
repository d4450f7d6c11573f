#include "playeroutput.h"

#include "global.h"
#include "mp3control.h"
#include "voice.h"
#include "wavecontrol.h"

#include <algorithm>
#include <limits>

namespace {
int Ms(qint64 ms) {
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}
} // namespace

PlayPlan PlayerOutput::Apply(const OpenedFile& file) {
    const PlayPlan plan = plan_ ? plan_(file.path, file.stamp) : PlayPlan();
    wave_->setGain(plan.Gain);
    wave_->setEndPosition(plan.EndMs);
    mp3_->setGain(plan.Gain);
    mp3_->setEndPosition(plan.EndMs);
    return plan;
}

OpenedFile PlayerOutput::Open(const QString& path) const {
    OpenedFile file;
    file.path = path;
    // Only the kinds the controls play are opened.
    if (!AudioKind(path).isEmpty()) {
        PlaybackError error;
        file.voice = Voice::Open(path, &error);
    }
    file.ok = file.voice != nullptr;
    return file;
}

quint64 PlayerOutput::Start(OpenedFile file, qint64 startMs) {
    const QString& path = file.path;
    const QString kind = AudioKind(path);
    if (!file.voice)
        return 0;
    const PlayPlan plan = Apply(file);
    // A resume position inside the leading silence starts at the sound too.
    startMs = std::max<qint64>(startMs, plan.StartMs);
    // The WAV control decodes every kind but MP3 (FLAC, Ogg Vorbis, Opus too).
    if (!kind.isEmpty() && kind != "MP3") {
        wave_->setWaveVoice(std::move(file.voice), path);
        wave_->setWaveStartPosition(Ms(startMs));
        wave_->setWaveCommand(1);
        playing_ = Kind::Wav;
        playingPlan_ = plan;
        return wave_->CurrentStart();
    }
    if (kind == "MP3") {
        mp3_->Mp3OpenVoice(std::move(file.voice), path);
        mp3_->Mp3PlayFrom(Ms(startMs));
        playing_ = Kind::Mp3;
        playingPlan_ = plan;
        return mp3_->CurrentStart();
    }
    return 0;
}

const Voice* PlayerOutput::Playing() const {
    if (playing_ == Kind::Wav)
        return wave_->PlayingVoice();
    if (playing_ == Kind::Mp3)
        return mp3_->PlayingVoice();
    return nullptr;
}

quint64 PlayerOutput::Queue(OpenedFile file, bool segue) {
    DropQueued();
    const QString& path = file.path;
    const QString kind = AudioKind(path);
    if (!file.voice)
        return 0;
    // With nothing sounding to follow, the file waits and starts when taken; its ticket is
    // given then.
    const quint64 waiting = std::numeric_limits<quint64>::max();
    const PlayPlan plan = Apply(file);
    const Voice* playing = Playing();
    const int at = segue && playing ? SegueAtMs(playingPlan_, plan) : -1;
    const int overlap = playingPlan_.SegueOverlapMs;
    if (!kind.isEmpty() && kind != "MP3") {
        wave_->QueueAfter(std::move(file.voice), path, playing, plan.StartMs, at, overlap);
        queued_ = Kind::Wav;
    } else if (kind == "MP3") {
        mp3_->QueueAfter(std::move(file.voice), path, playing, plan.StartMs, at, overlap);
        queued_ = Kind::Mp3;
    } else {
        return 0;
    }
    queuedPlan_ = plan;
    queuedSegue_ = at >= 0;
    const quint64 ticket = queued_ == Kind::Wav ? wave_->QueuedStart() : mp3_->QueuedStart();
    return ticket ? ticket : waiting;
}

qint64 PlayerOutput::RemainingMs() const {
    int length = 0, position = 0;
    if (playing_ == Kind::Wav) {
        length = wave_->WaveLength();
        position = wave_->WavePosition();
    } else if (playing_ == Kind::Mp3) {
        length = mp3_->Mp3Length();
        position = mp3_->Mp3Position();
    }
    // A file with cue points ends at its cue out.
    if (playingPlan_.EndMs >= 0)
        length = std::min(length, playingPlan_.EndMs);
    return qMax(0, length - position);
}

bool PlayerOutput::QueuedBegan() const {
    if (queued_ == Kind::Wav)
        return wave_->QueuedBegan();
    if (queued_ == Kind::Mp3)
        return mp3_->QueuedBegan();
    return false;
}

quint64 PlayerOutput::TakeQueued() {
    quint64 ticket = 0;
    if (queued_ == Kind::Wav) {
        wave_->TakeQueued();
        ticket = wave_->CurrentStart();
    } else if (queued_ == Kind::Mp3) {
        mp3_->TakeQueued();
        ticket = mp3_->CurrentStart();
    }
    // The file before a segue sounds on under this one; on the other control, it is let go
    // there as a tail, so that the control that plays is the one the run knows.
    if (queuedSegue_ && playing_ != queued_) {
        if (playing_ == Kind::Wav)
            wave_->LetPlayOut();
        else if (playing_ == Kind::Mp3)
            mp3_->LetPlayOut();
    }
    if (queued_ != Kind::None)
        playingPlan_ = queuedPlan_;
    playing_ = queued_;
    queued_ = Kind::None;
    return ticket;
}

void PlayerOutput::DropQueued() {
    wave_->DropQueued();
    mp3_->DropQueued();
    queued_ = Kind::None;
    queuedSegue_ = false;
}

void PlayerOutput::Stop() {
    DropQueued();
    playing_ = Kind::None;
    playingPlan_ = {};
    wave_->setWaveFileName(QString());
    mp3_->Mp3Close();
}
