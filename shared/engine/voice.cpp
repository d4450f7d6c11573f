#include "voice.h"

#include "audioengine.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
// Error numbers as the classic run-time errors the windows' messages already speak of.
constexpr int ErrFileNotFound = 53;
constexpr int ErrPermissionDenied = 70;
constexpr int ErrDeviceUnavailable = 68;
constexpr int ErrPathAccess = 75;
constexpr int ErrBadFormat = 321;

constexpr size_t DecodeChunkFrames = 1024;
// Decoded before a start or a jump is handed to the callback; the rest follows while it plays.
constexpr size_t PrimeFrames = 8192;
constexpr double RingSeconds = 1.0;
// The reader tops the ring up at least this often while its voice plays (the ring holds 1 s).
constexpr Uint32 RefillIntervalMs = 50;
constexpr Uint32 IdleWaitMs = 1000;
// soxr's high quality: 20-bit precision, pass band to 91% of Nyquist; its alias and distortion
// products measure far below -100 dB (bench/playback).
const unsigned long ResampleQuality = SOXR_HQ;

std::mutex readHookMutex;
std::function<void(const QString&)> readHook; // guarded by readHookMutex
QString failSuffix;                           // guarded by readHookMutex
int64_t failFrom = 0;                         // guarded by readHookMutex
std::atomic<bool> readersQuit{false};
std::atomic<int> readersAlive{0};
std::atomic<int> coresAlive{0};
thread_local bool onReaderThread = false;

// Reads frames in the file's own layout. A short count is the end of the file or a failure;
// *error says which.
sf_count_t ReadFrames(VoiceCore& core, float* dst, sf_count_t frames, QString* error) {
    if (onReaderThread) {
        std::function<void(const QString&)> hook;
        bool fail = false;
        {
            std::lock_guard<std::mutex> lock(readHookMutex);
            hook = readHook;
            fail = !failSuffix.isEmpty() && core.path.endsWith(failSuffix) &&
                   core.readFrom + core.framesIn >= failFrom;
        }
        if (hook)
            hook(core.path);
        if (fail) {
            *error = QStringLiteral("Input/output error (simulated)");
            return 0;
        }
    }
    const sf_count_t n = sf_readf_float(core.file, dst, frames);
    if (n < frames && sf_error(core.file) != SF_ERR_NO_ERROR)
        *error = QString::fromUtf8(sf_strerror(core.file));
    return std::max<sf_count_t>(n, 0);
}

// Mono plays on both sides; of more than two channels the first two (front left and right).
void ToStereo(const float* in, int channels, size_t frames, float* out) {
    for (size_t i = 0; i < frames; ++i) {
        const float* f = in + i * size_t(channels);
        out[i * 2] = f[0];
        out[i * 2 + 1] = channels > 1 ? f[1] : f[0];
    }
}

PlaybackError Fail(int number, const QString& description) {
    return {number, description};
}

// Checks that can be answered without decoding; an empty error when the file may be opened.
PlaybackError CheckFile(const QString& path) {
    if (path.isEmpty())
        return Fail(ErrFileNotFound, "File not found");
    const QFileInfo info(path);
    if (info.isDir())
        return Fail(ErrPathAccess, "Path/File access error: the name is a directory");
    if (!info.exists())
        return Fail(ErrFileNotFound, "File not found");
    // A pipe or a device file would block or never end.
    if (!info.isFile())
        return Fail(ErrPathAccess, "Path/File access error: not a regular file");
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return Fail(ErrPermissionDenied, "Permission denied");
    if (probe.size() == 0)
        return Fail(ErrBadFormat, "Invalid file format: the file is empty");
    return {};
}
} // namespace

void SetBackgroundReadHook(std::function<void(const QString& path)> hook) {
    std::lock_guard<std::mutex> lock(readHookMutex);
    readHook = std::move(hook);
}

void FailBackgroundReadForTest(const QString& suffix, int64_t fromFrame) {
    std::lock_guard<std::mutex> lock(readHookMutex);
    failSuffix = suffix;
    failFrom = fromFrame;
}

void StopVoiceReaders(int waitMs) {
    readersQuit = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (readersAlive.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

unsigned long VoiceResampleRecipe() {
    return ResampleQuality;
}

int LiveVoiceCores() {
    return coresAlive.load();
}

VoiceCore::VoiceCore(size_t ringSamples) : takes{VoiceTake(ringSamples), VoiceTake(ringSamples)} {
    coresAlive.fetch_add(1);
}

VoiceCore::~VoiceCore() {
    coresAlive.fetch_sub(1);
    if (wake)
        SDL_DestroySemaphore(wake);
    if (resampler)
        soxr_delete(resampler);
    if (file)
        sf_close(file);
}

// Reads the next chunk of the file (up to the end point) and converts it; at the end of the
// input, flushes the resampler. Leaves converted frames in outBuffer from outAt.
void VoiceCore::Convert() {
    outLen = outAt = 0;
    if (fileEnded) {
        size_t odone = 0;
        soxr_process(resampler, nullptr, 0, nullptr, outBuffer.data(), outBuffer.size() / 2,
                     &odone);
        outLen = odone;
        if (odone == 0 && framesMade < framesDue) {
            // The resampler gave less than the input's exact length: silence makes it up, so
            // that the length and every later position stay true.
            outLen = std::min<size_t>(outBuffer.size() / 2, size_t(framesDue - framesMade));
            std::fill(outBuffer.begin(), outBuffer.begin() + std::ptrdiff_t(outLen * 2), 0.0f);
        }
        return;
    }
    sf_count_t want = sf_count_t(DecodeChunkFrames);
    if (endFrame >= 0)
        want = std::min<sf_count_t>(want, std::max<int64_t>(endFrame - readFrom - framesIn, 0));
    fileBuffer.resize(DecodeChunkFrames * size_t(fileChannels));
    stereoBuffer.resize(DecodeChunkFrames * 2);
    const sf_count_t n = want > 0 ? ReadFrames(*this, fileBuffer.data(), want, &readError) : 0;
    ToStereo(fileBuffer.data(), fileChannels, size_t(n), stereoBuffer.data());
    framesIn += n;
    if (n < want || want == 0) {
        fileEnded = true;
        framesDue = std::llround(double(framesIn) * deviceRate / fileRate);
    }
    size_t used = 0;
    while (used < size_t(n)) {
        if (outBuffer.size() / 2 - outLen < 256)
            outBuffer.resize(outBuffer.size() * 2);
        size_t idone = 0, odone = 0;
        soxr_process(resampler, stereoBuffer.data() + used * 2, size_t(n) - used, &idone,
                     outBuffer.data() + outLen * 2, outBuffer.size() / 2 - outLen, &odone);
        used += idone;
        outLen += odone;
    }
}

size_t VoiceCore::Produce(float* dst, size_t maxFrames) {
    size_t done = 0;
    while (done < maxFrames && !Exhausted()) {
        size_t room = maxFrames - done;
        if (framesDue >= 0)
            room = std::min<size_t>(room, size_t(framesDue - framesMade));
        if (!resampler) {
            sf_count_t want = sf_count_t(std::min(room, DecodeChunkFrames));
            if (endFrame >= 0)
                want = std::min<sf_count_t>(want,
                                            std::max<int64_t>(endFrame - readFrom - framesIn, 0));
            fileBuffer.resize(DecodeChunkFrames * size_t(fileChannels));
            const sf_count_t n =
                want > 0 ? ReadFrames(*this, fileBuffer.data(), want, &readError) : 0;
            ToStereo(fileBuffer.data(), fileChannels, size_t(n), dst + done * 2);
            framesIn += n;
            framesMade += n;
            done += size_t(n);
            if (n < want || want == 0) {
                fileEnded = true;
                framesDue = framesMade;
            }
            continue;
        }
        if (outAt == outLen) {
            Convert(); // at the end it flushes, then makes up any shortfall: never empty twice
            if (outLen == 0)
                continue;
        }
        const size_t take = std::min(room, outLen - outAt);
        std::copy_n(outBuffer.data() + outAt * 2, take * 2, dst + done * 2);
        outAt += take;
        framesMade += int64_t(take);
        done += take;
    }
    return done;
}

bool VoiceCore::Exhausted() const {
    return framesDue >= 0 && framesMade >= framesDue;
}

void VoiceCore::Fill(VoiceTake& take, size_t maxFrames) {
    while (maxFrames > 0 && !Exhausted()) {
        size_t len = 0;
        float* span = take.ring.WriteSpan(&len);
        const size_t frames = std::min(len / 2, maxFrames);
        if (frames == 0)
            break;
        const size_t got = Produce(span, frames);
        take.ring.Commit(got * 2);
        maxFrames -= got;
    }
    if (Exhausted())
        take.drained.store(true, std::memory_order_release);
}

void VoiceCore::Rewind(int64_t frame) {
    readFrom = frame;
    framesIn = framesMade = 0;
    framesDue = -1;
    outLen = outAt = 0;
    readError.clear();
    fileEnded = false;
    if (resampler)
        soxr_clear(resampler);
    // A file that cannot get there has nothing more to play.
    if (sf_seek(file, frame, SEEK_SET) < 0) {
        fileEnded = true;
        framesDue = 0;
    }
}

namespace {
// Posts an event to the voice's handler on its context's thread. Only the reader posts, so a
// voice's events arrive in the order they were posted. One that arrives after its start was
// stopped or replaced is dropped there.
void Post(const std::shared_ptr<VoiceCore>& core, const VoiceEvent& event) {
    std::lock_guard<std::mutex> lock(core->requestMutex);
    if (!core->context || !core->handler)
        return;
    QMetaObject::invokeMethod(
        core->context,
        [core, handler = core->handler, event] {
            if (core->current.load(std::memory_order_acquire) == event.start)
                handler(event);
        },
        Qt::QueuedConnection);
}

// One per voice, from its first start until the voice is gone: prepares each start and jump,
// keeps the ring filled and reports what happened. It owns a reference to the shared part, so a
// read that returns after the voice was destroyed still has its buffers, and the last reference
// closes the file.
void ReaderLoop(std::shared_ptr<VoiceCore> core) {
    onReaderThread = true;
    VoiceTake* mine = nullptr;   // the take this thread writes
    VoiceTake* handed = nullptr; // handed to the callback, perhaps not taken yet
    VoiceTake* taken = nullptr;  // the one the callback may be playing
    quint64 sentBegan = 0, sentFailed = 0, sentEnded = 0, failedStart = 0;
    QString failure;
    auto noteFailure = [&](quint64 start) {
        if (!core->readError.isEmpty() && failedStart != start) {
            failedStart = start;
            failure = core->readError;
        }
    };
    while (!core->released.load() && !readersQuit.load()) {
        const bool filling = mine && !mine->drained.load(std::memory_order_relaxed);
        SDL_SemWaitTimeout(core->wake, filling ? RefillIntervalMs : IdleWaitMs);
        VoiceCore::Request request;
        {
            std::lock_guard<std::mutex> lock(core->requestMutex);
            request = core->request;
            core->request.pending = false;
        }
        // A jump that comes after the end is too late: the next file has begun.
        if (request.pending && request.seek && core->endedStart.load() == request.start)
            request.pending = false;
        if (request.pending) {
            std::lock_guard<std::mutex> lock(core->decodeMutex);
            if (!core->file)
                break;
            // Written is only the take the callback cannot be playing: when what was handed over
            // is still there it was never taken; else the callback took it and let the other go.
            if (!core->pending.exchange(nullptr, std::memory_order_acq_rel) && handed)
                taken = handed;
            handed = nullptr;
            VoiceTake* target = taken == &core->takes[0] ? &core->takes[1] : &core->takes[0];
            core->endFrame = request.endFrame;
            core->Rewind(request.frame);
            target->ring.Reset();
            target->start.store(request.start, std::memory_order_relaxed);
            target->fromFrame.store(request.frame, std::memory_order_relaxed);
            target->request.store(request.number, std::memory_order_relaxed);
            target->gain.store(request.gain, std::memory_order_relaxed);
            target->drained.store(false, std::memory_order_relaxed);
            target->framesOut.store(0, std::memory_order_relaxed);
            core->Fill(*target, PrimeFrames);
            noteFailure(request.start);
            mine = target;
            // A jump asked for meanwhile (a start and then a jump to a resume point) replaces
            // this take before the device hears any of it.
            bool newer = false;
            {
                std::lock_guard<std::mutex> requestLock(core->requestMutex);
                newer = core->request.pending;
            }
            if (newer) {
                SDL_SemPost(core->wake);
                continue;
            }
            core->pending.store(target, std::memory_order_release);
            handed = target;
        }
        const quint64 current = core->current.load(std::memory_order_acquire);
        if (current != 0) {
            if (core->beganStart.load(std::memory_order_acquire) == current &&
                sentBegan != current) {
                sentBegan = current;
                Post(core, {VoiceEvent::Kind::Began, current, core->beganAt.load(), {}});
            }
            if (sentBegan == current && failedStart == current && sentFailed != current) {
                sentFailed = current;
                Post(core, {VoiceEvent::Kind::ReadFailed, current, 0, failure});
            }
            if (sentBegan == current && sentEnded != current &&
                core->endedStart.load(std::memory_order_acquire) == current) {
                sentEnded = current;
                Post(core, {VoiceEvent::Kind::Ended, current, core->endedAt.load(), {}});
            }
        }
        if (mine && mine->start.load(std::memory_order_relaxed) == current &&
            !mine->drained.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> lock(core->decodeMutex);
            if (!core->file)
                break;
            core->Fill(*mine, SIZE_MAX);
            noteFailure(current);
        }
    }
    core.reset();
    readersAlive.fetch_sub(1);
}
} // namespace

std::unique_ptr<Voice> Voice::Open(const QString& path, PlaybackError* error) {
    AudioEngine& engine = AudioEngine::Instance();
    // Without any output (not even the silent one) a file would never end; refuse it instead.
    if (!engine.HasDevice()) {
        *error = Fail(ErrDeviceUnavailable, "Device unavailable: no audio output could be opened");
        return nullptr;
    }
    auto core = OpenVoiceCore(path, engine.SampleRate(), error);
    if (!core)
        return nullptr;
    return std::unique_ptr<Voice>(new Voice(std::move(core)));
}

std::shared_ptr<VoiceCore> OpenVoiceCore(const QString& path, int rate, PlaybackError* error) {
    *error = CheckFile(path);
    if (*error)
        return nullptr;

    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        *error = Fail(ErrBadFormat, QString("Invalid file format: %1").arg(sf_strerror(nullptr)));
        return nullptr;
    }
    auto core = std::make_shared<VoiceCore>(size_t(std::lround(rate * RingSeconds)) * 2);
    core->path = path;
    core->file = file;
    core->fileRate = info.samplerate;
    core->fileChannels = info.channels;
    core->fileFrames = info.frames;
    core->deviceRate = rate;
    if (info.frames <= 0 || info.samplerate <= 0 || info.channels <= 0) {
        *error = Fail(ErrBadFormat, "Invalid file format: the file holds no audio");
        return nullptr;
    }
    if (info.samplerate != rate) {
        soxr_error_t failed = nullptr;
        const soxr_quality_spec_t quality = soxr_quality_spec(ResampleQuality, 0);
        core->resampler =
            soxr_create(info.samplerate, rate, 2, &failed, nullptr, &quality, nullptr);
        if (!core->resampler) {
            *error =
                Fail(ErrBadFormat, QString("Invalid file format: %1 Hz cannot be converted (%2)")
                                       .arg(info.samplerate)
                                       .arg(QString::fromUtf8(failed ? failed : "")));
            return nullptr;
        }
        core->outBuffer.resize(DecodeChunkFrames * 8);
    }
    // The header may be sound while the audio is not: decode the first frames now, so that a
    // file that cannot be played is refused here and not met later as silence.
    float probe[64];
    if (core->Produce(probe, 32) == 0) {
        *error = Fail(ErrBadFormat, "Invalid file format: the audio cannot be decoded");
        return nullptr;
    }
    core->Rewind(0);
    core->wake = SDL_CreateSemaphore(0);
    if (!core->wake) {
        *error = Fail(ErrDeviceUnavailable, QString("Device unavailable: %1").arg(SDL_GetError()));
        return nullptr;
    }
    return core;
}

Voice::Voice(std::shared_ptr<VoiceCore> core) : core_(std::move(core)) {}

// The file is closed here and now when no read is under way, so that it may be deleted at once
// (Windows refuses to delete an open file). A read under way is not waited for: the reader
// closes the file when it returns, with its last reference to the shared part.
Voice::~Voice() {
    Stop();
    {
        std::lock_guard<std::mutex> lock(core_->requestMutex);
        core_->context = nullptr;
        core_->handler = nullptr;
    }
    core_->released = true;
    SDL_SemPost(core_->wake);
    std::unique_lock<std::mutex> lock(core_->decodeMutex, std::try_to_lock);
    if (lock.owns_lock() && core_->file) {
        sf_close(core_->file);
        core_->file = nullptr;
    }
}

void Voice::SetEventHandler(QObject* context, std::function<void(const VoiceEvent&)> handler) {
    std::lock_guard<std::mutex> lock(core_->requestMutex);
    core_->context = context;
    core_->handler = std::move(handler);
}

void Voice::SetDuck(float factor) {
    core_->duck.store(factor, std::memory_order_relaxed);
}

void Voice::SetGain(float gain) {
    gain_ = gain;
}

void Voice::SetEndMs(int ms) {
    endMs_ = ms;
}

int Voice::LengthMs() const {
    return int(std::llround(double(core_->fileFrames) * 1000.0 / core_->fileRate));
}

int Voice::PositionMs() const {
    const quint64 current = core_->current.load(std::memory_order_acquire);
    const VoiceTake* take = core_->playing.load(std::memory_order_acquire);
    // A start or jump not under way yet stands where it was asked to.
    if (!take || current == 0 || take->request.load(std::memory_order_relaxed) != requests_)
        return startMs_;
    const double ms = double(take->fromFrame.load()) * 1000.0 / core_->fileRate +
                      double(take->framesOut.load()) * 1000.0 / core_->deviceRate;
    return int(std::llround(ms));
}

int64_t Voice::FrameAt(int ms) const {
    const int64_t frame = std::llround(double(std::max(ms, 0)) * core_->fileRate / 1000.0);
    return std::min(frame, core_->fileFrames);
}

void Voice::StartReader() {
    if (core_->readerRunning)
        return;
    core_->readerRunning = true;
    readersAlive.fetch_add(1);
    std::thread(ReaderLoop, core_).detach();
}

quint64 Voice::Request(int ms, bool seek) {
    static std::atomic<quint64> starts{0};
    std::lock_guard<std::mutex> lock(core_->requestMutex);
    VoiceCore::Request& r = core_->request;
    // A jump before the start was prepared moves the start.
    const bool startWaiting = r.pending && !r.seek;
    if (!seek) {
        r.start = ++starts;
        r.gain = gain_;
        r.endFrame = endMs_ < 0 ? -1 : FrameAt(endMs_);
    }
    r.seek = seek && !startWaiting;
    r.frame = FrameAt(ms);
    r.number = ++requests_;
    r.pending = true;
    startMs_ = int(std::llround(double(r.frame) * 1000.0 / core_->fileRate));
    return r.start;
}

quint64 Voice::Start(int ms, AudioOutput output) {
    Stop();
    start_ = Request(ms, false);
    core_->paused = false;
    core_->current.store(start_, std::memory_order_release);
    output_ = output;
    StartReader();
    AudioEngine::Instance().Attach(core_, output_);
    attached_ = true;
    SDL_SemPost(core_->wake);
    return start_;
}

quint64 Voice::StartAfter(const Voice& previous, int ms) {
    return SegueAfter(previous, ms, -1, 0);
}

quint64 Voice::SegueAfter(const Voice& previous, int ms, int segueAtMs, int overlapMs) {
    Stop();
    start_ = Request(ms, false);
    core_->paused = false;
    core_->current.store(start_, std::memory_order_release);
    output_ = previous.output_;
    StartReader();
    const auto frames = [this](int at) {
        return std::llround(double(std::max(at, 0)) * core_->deviceRate / 1000.0);
    };
    const int64_t followAt = segueAtMs < 0 ? -1 : frames(segueAtMs);
    const int64_t cutAt = segueAtMs < 0 ? -1 : followAt + frames(overlapMs);
    AudioEngine::Instance().AttachAfter(previous.core_, core_, output_, followAt, cutAt);
    attached_ = true;
    SDL_SemPost(core_->wake);
    return start_;
}

void Voice::SetPaused(bool on) {
    core_->paused = on;
}

void Voice::Seek(int ms) {
    if (!attached_)
        return;
    Request(ms, true);
    SDL_SemPost(core_->wake);
}

// Takes no lock a read may hold: a reader in a stalled read finds the voice stopped when it
// returns and leaves the ring alone.
void Voice::Stop() {
    if (!attached_)
        return;
    core_->current.store(0, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(core_->requestMutex);
        core_->request.pending = false;
    }
    AudioEngine::Instance().Detach(core_, output_);
    attached_ = false;
}

bool Voice::Started() const {
    return attached_;
}

bool Voice::HasBegun(quint64 start) const {
    return start != 0 && core_->beganStart.load() == start;
}

quint64 Voice::CurrentStart() const {
    return start_;
}
