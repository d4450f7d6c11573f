/*
 * Plays a run's files through two controls, chosen by the kind of the file. Start and Queue both
 * fetch the file's plan first and hand it to the controls; playing_ and queuedPlan_ remember the
 * plans so that EndMs answers for the file on air. A queued file becomes the playing one only
 * through TakeQueued.
 */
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

// Both controls get the plan, whichever will play the file. Without a planner a default PlayPlan
// is used.
PlayPlan PlayerOutput::Apply(const QString& path) {
    const PlayPlan plan = plan_ ? plan_(path) : PlayPlan();
    wave_->setGain(plan.Gain);
    wave_->setEndPosition(plan.EndMs);
    mp3_->setGain(plan.Gain);
    mp3_->setEndPosition(plan.EndMs);
    return plan;
}

bool PlayerOutput::Start(const QString& path, qint64 startMs) {
    const QString kind = AudioKind(path);
    const PlayPlan plan = Apply(path);
    // A resume position inside the leading silence starts at the sound too.
    startMs = std::max<qint64>(startMs, plan.StartMs);
    if (kind == "WAV") {
        // The controls return nonzero on failure; playing_ then keeps its old plan.
        if (wave_->setWaveFileName(path))
            return false;
        wave_->setWaveStartPosition(Ms(startMs));
        wave_->setWaveCommand(1);
        playing_ = plan;
        return true;
    }
    if (kind == "MP3") {
        if (mp3_->Mp3Open(path))
            return false;
        mp3_->Mp3Play();
        if (startMs > 0)
            mp3_->Mp3Seek(Ms(startMs));
        playing_ = plan;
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
    // Drops the earlier file from both controls, since the new one may be of the other kind.
    DropQueued();
    const QString kind = AudioKind(path);
    const PlayPlan plan = Apply(path);
    if (kind == "WAV" && !wave_->QueueAfter(path, Playing(), plan.StartMs))
        queued_ = Kind::Wav;
    else if (kind == "MP3" && !mp3_->QueueAfter(path, Playing(), plan.StartMs))
        queued_ = Kind::Mp3;
    else
        return false;
    queuedPlan_ = plan;
    return true;
}

void PlayerOutput::TakeQueued() {
    if (queued_ == Kind::Wav)
        wave_->TakeQueued();
    else if (queued_ == Kind::Mp3)
        mp3_->TakeQueued();
    // From here EndMs gives the end of the file that was queued.
    if (queued_ != Kind::None)
        playing_ = queuedPlan_;
    queued_ = Kind::None;
}

void PlayerOutput::DropQueued() {
    wave_->DropQueued();
    mp3_->DropQueued();
    queued_ = Kind::None;
}

void PlayerOutput::Stop() {
    DropQueued();
    playing_ = {};
    wave_->setWaveFileName(QString());
    mp3_->Mp3Close();
}
