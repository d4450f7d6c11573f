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

bool PlayerOutput::Start(const QString& path, qint64 startMs) {
    const QString kind = AudioKind(path);
    // The WAV control decodes every kind but MP3 (FLAC, Ogg Vorbis, Opus too).
    if (!kind.isEmpty() && kind != "MP3") {
        if (wave_->setWaveFileName(path))
            return false;
        wave_->setWaveStartPosition(Ms(startMs));
        wave_->setWaveCommand(1);
        return true;
    }
    if (kind == "MP3") {
        if (mp3_->Mp3Open(path))
            return false;
        mp3_->Mp3Play();
        if (startMs > 0)
            mp3_->Mp3Seek(Ms(startMs));
        return true;
    }
    return false;
}

const Voice* PlayerOutput::Playing() const {
    if (const Voice* v = wave_->PlayingVoice())
        return v;
    return mp3_->PlayingVoice();
}

bool PlayerOutput::Queue(const QString& path) {
    DropQueued();
    const QString kind = AudioKind(path);
    if (!kind.isEmpty() && kind != "MP3" && !wave_->QueueAfter(path, Playing())) {
        queued_ = Kind::Wav;
        return true;
    }
    if (kind == "MP3" && !mp3_->QueueAfter(path, Playing())) {
        queued_ = Kind::Mp3;
        return true;
    }
    return false;
}

void PlayerOutput::TakeQueued() {
    if (queued_ == Kind::Wav)
        wave_->TakeQueued();
    else if (queued_ == Kind::Mp3)
        mp3_->TakeQueued();
    queued_ = Kind::None;
}

void PlayerOutput::DropQueued() {
    wave_->DropQueued();
    mp3_->DropQueued();
    queued_ = Kind::None;
}

void PlayerOutput::Stop() {
    DropQueued();
    wave_->setWaveFileName(QString());
    mp3_->Mp3Close();
}
