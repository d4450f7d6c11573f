#include "playeroutput.h"

#include "global.h"
#include "mp3control.h"
#include "wavecontrol.h"

#include <algorithm>
#include <limits>

namespace {
int Ms(qint64 ms) {
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}
} // namespace

quint64 PlayerOutput::Start(const QString& path, qint64 startMs) {
    const QString kind = AudioKind(path);
    // The WAV control decodes every kind but MP3 (FLAC, Ogg Vorbis, Opus too).
    if (!kind.isEmpty() && kind != "MP3") {
        if (wave_->setWaveFileName(path))
            return 0;
        wave_->setWaveStartPosition(Ms(startMs));
        wave_->setWaveCommand(1);
        playing_ = Kind::Wav;
        return wave_->CurrentStart();
    }
    if (kind == "MP3") {
        if (mp3_->Mp3Open(path))
            return 0;
        mp3_->Mp3PlayFrom(Ms(startMs));
        playing_ = Kind::Mp3;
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

quint64 PlayerOutput::Queue(const QString& path) {
    DropQueued();
    const QString kind = AudioKind(path);
    // With nothing sounding to follow, the file waits and starts when taken; its ticket is
    // given then.
    const quint64 waiting = std::numeric_limits<quint64>::max();
    if (!kind.isEmpty() && kind != "MP3" && !wave_->QueueAfter(path, Playing())) {
        queued_ = Kind::Wav;
        return wave_->QueuedStart() ? wave_->QueuedStart() : waiting;
    }
    if (kind == "MP3" && !mp3_->QueueAfter(path, Playing())) {
        queued_ = Kind::Mp3;
        return mp3_->QueuedStart() ? mp3_->QueuedStart() : waiting;
    }
    return 0;
}

qint64 PlayerOutput::RemainingMs() const {
    if (playing_ == Kind::Wav)
        return qMax(0, wave_->WaveLength() - wave_->WavePosition());
    if (playing_ == Kind::Mp3)
        return qMax(0, mp3_->Mp3Length() - mp3_->Mp3Position());
    return 0;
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
    playing_ = queued_;
    queued_ = Kind::None;
    return ticket;
}

void PlayerOutput::DropQueued() {
    wave_->DropQueued();
    mp3_->DropQueued();
    queued_ = Kind::None;
}

void PlayerOutput::Stop() {
    DropQueued();
    playing_ = Kind::None;
    wave_->setWaveFileName(QString());
    mp3_->Mp3Close();
}
