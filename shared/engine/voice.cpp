#include "voice.h"

#include "audioengine.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>

namespace {
// Error numbers as the classic run-time errors the windows' messages already speak of.
constexpr int ErrFileNotFound = 53;
constexpr int ErrPermissionDenied = 70;
constexpr int ErrDeviceUnavailable = 68;
constexpr int ErrPathAccess = 75;
constexpr int ErrBadFormat = 321;

constexpr size_t DecodeChunkFrames = 1024;
// Decoded on the UI thread when a file starts or jumps, so the device has sound at once; the
// decoding thread fills the rest of the ring.
constexpr size_t PrimeFrames = 8192;
constexpr double RingSeconds = 1.0;
// The reader tops the ring up at least this often while its voice plays (the ring holds 1 s).
constexpr Uint32 RefillIntervalMs = 50;
constexpr Uint32 IdleWaitMs = 1000;

std::mutex readHookMutex;
std::function<void(const QString&)> readHook; // guarded by readHookMutex
std::atomic<bool> readersQuit{false};
std::atomic<int> readersAlive{0};
thread_local bool onReaderThread = false;

sf_count_t ReadFrames(VoiceCore& core, float* dst, sf_count_t frames) {
    if (onReaderThread) {
        std::function<void(const QString&)> hook;
        {
            std::lock_guard<std::mutex> lock(readHookMutex);
            hook = readHook;
        }
        if (hook)
            hook(core.path);
    }
    return sf_readf_float(core.file, dst, frames);
}

// One per voice, from its first start until the voice is gone: tops up the ring and reports the
// end. It owns a reference to the shared part, so a read that returns after the voice was
// destroyed still has its buffers, and the last reference closes the file.
void ReaderLoop(std::shared_ptr<VoiceCore> core) {
    onReaderThread = true;
    while (!core->released.load() && !readersQuit.load()) {
        SDL_SemWaitTimeout(core->wake, core->feeding.load() ? RefillIntervalMs : IdleWaitMs);
        core->ReportEnd();
        if (!core->feeding.load())
            continue;
        std::lock_guard<std::mutex> lock(core->decodeMutex);
        if (core->feeding.load() && core->file && !core->drained.load(std::memory_order_relaxed))
            core->Fill(SIZE_MAX);
    }
    core.reset();
    readersAlive.fetch_sub(1);
}

// SDL's converter resamples each chunk on its own and rounds its output down to whole frames.
// A chunk of a whole number of the two rates' common period converts exactly, so no frame is
// lost and no phase jumps between chunks.
size_t ChunkFrames(int fileRate, int deviceRate) {
    const size_t period = size_t(fileRate / std::gcd(fileRate, deviceRate));
    if (period > 16 * DecodeChunkFrames)
        return DecodeChunkFrames; // an odd rate: a tiny drift is the lesser evil
    return (DecodeChunkFrames + period - 1) / period * period;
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

void StopVoiceReaders(int waitMs) {
    readersQuit = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (readersAlive.load() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

VoiceCore::~VoiceCore() {
    if (wake)
        SDL_DestroySemaphore(wake);
    if (stream)
        SDL_FreeAudioStream(stream);
    if (file)
        sf_close(file);
}

size_t VoiceCore::Produce(float* dst, size_t maxFrames) {
    if (maxFrames == 0)
        return 0;
    if (!stream) {
        if (fileEnded)
            return 0;
        const sf_count_t n = ReadFrames(*this, dst, sf_count_t(maxFrames));
        // A short read is the end of the file, or a read error, which ends it too.
        if (n < sf_count_t(maxFrames))
            fileEnded = true;
        return n > 0 ? size_t(n) : 0;
    }
    constexpr int frameBytes = 2 * sizeof(float);
    for (;;) {
        size_t room = maxFrames;
        if (fileEnded) {
            // Exactly the converted length of what was read: the converter's own flush loses
            // its held-back frames at some lengths, so silence pushes them out and is cut off.
            if (framesMade >= framesDue)
                return 0;
            room = std::min<size_t>(room, size_t(framesDue - framesMade));
        }
        const int avail = SDL_AudioStreamAvailable(stream);
        if (avail >= frameBytes) {
            const int want = int(std::min<size_t>(size_t(avail) / frameBytes, room)) * frameBytes;
            const int got = SDL_AudioStreamGet(stream, dst, want);
            if (got > 0) {
                framesMade += got / frameBytes;
                return size_t(got) / frameBytes;
            }
            if (got < 0) {
                framesDue = framesMade;
                fileEnded = true;
                return 0;
            }
        }
        fileBuffer.resize(chunkFrames * size_t(fileChannels));
        if (fileEnded) {
            if (padFrames > int64_t(4 * chunkFrames)) {
                framesDue = framesMade; // the converter gives nothing more
                return 0;
            }
            std::fill(fileBuffer.begin(), fileBuffer.end(), 0.0f);
            SDL_AudioStreamPut(stream, fileBuffer.data(),
                               int(chunkFrames) * fileChannels * int(sizeof(float)));
            padFrames += int64_t(chunkFrames);
            continue;
        }
        const sf_count_t n = ReadFrames(*this, fileBuffer.data(), sf_count_t(chunkFrames));
        if (n > 0 && SDL_AudioStreamPut(stream, fileBuffer.data(),
                                        int(n) * fileChannels * int(sizeof(float))) == 0)
            framesIn += n;
        if (n < sf_count_t(chunkFrames)) {
            fileEnded = true;
            framesDue = std::llround(double(framesIn) * deviceRate / fileRate);
        }
    }
}

bool VoiceCore::Exhausted() const {
    return fileEnded && (!stream || framesMade >= framesDue);
}

void VoiceCore::Fill(size_t maxFrames) {
    while (maxFrames > 0) {
        size_t len = 0;
        float* span = ring.WriteSpan(&len);
        const size_t frames = std::min(len / 2, maxFrames);
        if (frames == 0)
            break;
        const size_t got = Produce(span, frames);
        ring.Commit(got * 2);
        maxFrames -= got;
        if (got == 0)
            break;
    }
    if (Exhausted())
        drained.store(true, std::memory_order_release);
}

void VoiceCore::Rewind(int64_t frame) {
    // A file that cannot get there has nothing more to play.
    fileEnded = sf_seek(file, frame, SEEK_SET) < 0;
    if (stream)
        SDL_AudioStreamClear(stream);
    framesIn = framesMade = framesDue = padFrames = 0;
    drained.store(false, std::memory_order_relaxed);
}

void VoiceCore::ReportEnd() {
    if (!ended.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(endMutex);
    // Checked again under the lock: a restart clears ended before it installs its onEnded.
    if (ended.load(std::memory_order_acquire) && onEnded && !endReported.exchange(true))
        onEnded();
}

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
    if (info.samplerate > 0)
        core->chunkFrames = ChunkFrames(info.samplerate, rate);
    if (info.frames <= 0 || info.samplerate <= 0 || info.channels <= 0) {
        *error = Fail(ErrBadFormat, "Invalid file format: the file holds no audio");
        return nullptr;
    }
    if (info.samplerate != rate || info.channels != 2) {
        core->stream = SDL_NewAudioStream(AUDIO_F32SYS, Uint8(std::min(info.channels, 255)),
                                          info.samplerate, AUDIO_F32SYS, 2, rate);
        if (!core->stream) {
            *error = Fail(ErrBadFormat,
                          QString("Invalid file format: %1 channels at %2 Hz cannot be played")
                              .arg(info.channels)
                              .arg(info.samplerate));
            return nullptr;
        }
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
    core_->released = true;
    SDL_SemPost(core_->wake);
    std::unique_lock<std::mutex> lock(core_->decodeMutex, std::try_to_lock);
    if (lock.owns_lock() && core_->file) {
        sf_close(core_->file);
        core_->file = nullptr;
    }
}

int Voice::LengthMs() const {
    return int(std::llround(double(core_->fileFrames) * 1000.0 / core_->fileRate));
}

int Voice::PositionMs() const {
    const double ms = double(core_->startFrame.load()) * 1000.0 / core_->fileRate +
                      double(core_->framesOut.load()) * 1000.0 / core_->deviceRate;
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

void Voice::Prime(int ms, std::function<void()> onEnded) {
    {
        // Waits only for a read of this same file that is under way.
        std::lock_guard<std::mutex> lock(core_->decodeMutex);
        const int64_t frame = FrameAt(ms);
        core_->Rewind(frame);
        core_->ring.Reset(); // the callback does not see this voice now, the reader waits
        core_->framesOut = 0;
        core_->startFrame = frame;
        core_->paused = false;
        core_->ended = false;
        core_->endReported = false;
        core_->Fill(PrimeFrames);
    }
    {
        std::lock_guard<std::mutex> lock(core_->endMutex);
        core_->onEnded = std::move(onEnded);
    }
    core_->feeding = true;
}

void Voice::Start(int ms, std::function<void()> onEnded, AudioOutput output) {
    Stop();
    Prime(ms, std::move(onEnded));
    output_ = output;
    StartReader();
    AudioEngine::Instance().Attach(core_, output_);
    attached_ = true;
    SDL_SemPost(core_->wake);
}

void Voice::StartAfter(const Voice& previous, std::function<void()> onEnded) {
    Stop();
    // Primed before it is chained: the callback finds its first samples in the ring.
    Prime(0, std::move(onEnded));
    output_ = previous.output_;
    StartReader();
    AudioEngine::Instance().AttachAfter(previous.core_, core_, output_);
    attached_ = true;
    SDL_SemPost(core_->wake);
}

void Voice::SetPaused(bool on) {
    core_->paused = on;
}

void Voice::Seek(int ms) {
    if (!attached_)
        return;
    std::lock_guard<std::mutex> lock(core_->decodeMutex);
    if (core_->ended)
        return; // it has just played out; its end is on the way
    const int64_t frame = FrameAt(ms);
    core_->Rewind(frame);
    std::vector<float> head(PrimeFrames * 2);
    const size_t got = core_->Produce(head.data(), PrimeFrames);
    const bool drainedNow = core_->Exhausted();
    AudioEngine& engine = AudioEngine::Instance();
    engine.LockMixer(output_);
    core_->ring.Reset();
    core_->ring.Write(head.data(), got * 2);
    core_->framesOut = 0;
    core_->startFrame = frame;
    core_->drained.store(drainedNow, std::memory_order_release);
    engine.UnlockMixer(output_);
}

// Takes no lock a read may hold: a reader in a stalled read finds the voice stopped when it
// returns and leaves the ring alone.
void Voice::Stop() {
    if (!attached_)
        return;
    AudioEngine::Instance().Detach(core_.get(), output_);
    core_->feeding = false;
    {
        std::lock_guard<std::mutex> lock(core_->endMutex);
        core_->onEnded = nullptr;
    }
    attached_ = false;
}

bool Voice::Started() const {
    return attached_;
}
