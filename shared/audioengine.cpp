#include "audioengine.h"

#include "voice.h"

#include <QCoreApplication>
#include <QTimer>
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr int PreferredRate = 44100;
// Frames per device callback. The end of a file is seen at the callback that hands out its last
// frame, and the next file can only begin at the following one, so this bounds the silence
// between two files (512 frames: under 12 ms).
constexpr int DeviceFrames = 512;
constexpr Uint32 RefillIntervalMs = 50;
constexpr int WatchIntervalMs = 500;

AudioEngine* instance = nullptr;
} // namespace

void AudioEngine::ShutdownInstance() {
    if (instance)
        instance->Shutdown();
}

struct AudioEngine::Impl {
    SDL_AudioDeviceID device = 0;
    int rate = PreferredRate;
    bool fallback = false;
    bool announced = false;
    QString reason;
    QTimer* watch = nullptr;

    std::vector<std::shared_ptr<VoiceCore>> mixing; // changed only while the device is locked

    std::mutex feedMutex;
    std::vector<std::shared_ptr<VoiceCore>> feeding; // guarded by feedMutex
    SDL_sem* wake = nullptr;
    std::atomic<bool> quit{false};
    std::thread decoder;

    static void SDLCALL Mix(void* userdata, Uint8* stream, int len);
    void DecodeLoop();
};

// The device callback: sums every voice's ready samples. It takes no lock the other threads hold
// for long and never touches a file.
void SDLCALL AudioEngine::Impl::Mix(void* userdata, Uint8* stream, int len) {
    auto* d = static_cast<Impl*>(userdata);
    auto* out = reinterpret_cast<float*>(stream);
    const size_t samples = size_t(len) / sizeof(float);
    std::fill(out, out + samples, 0.0f);
    bool anyEnded = false;
    // A follower joins the set below; it is mixed here only from where its leader ended.
    const size_t count = d->mixing.size();
    for (size_t k = 0; k < count; ++k) {
        VoiceCore* v = d->mixing[k].get();
        if (v->paused.load(std::memory_order_relaxed) || v->ended.load(std::memory_order_relaxed))
            continue;
        // Read before the ring: when it says drained, every frame is already in the ring.
        const bool drained = v->drained.load(std::memory_order_acquire);
        const size_t got = v->ring.ReadAdd(out, samples);
        v->framesOut.fetch_add(int64_t(got / 2), std::memory_order_relaxed);
        if (drained && v->ring.ReadAvailable() == 0) {
            v->ended.store(true, std::memory_order_release);
            anyEnded = true;
            if (v->follower) {
                // The next file begins at the sample after this one's last.
                std::shared_ptr<VoiceCore> next = std::move(v->follower);
                const size_t more = next->ring.ReadAdd(out + got, samples - got);
                next->framesOut.fetch_add(int64_t(more / 2), std::memory_order_relaxed);
                d->mixing.push_back(std::move(next));
            }
        }
    }
    for (size_t i = 0; i < samples; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    if (anyEnded)
        SDL_SemPost(d->wake);
}

// The decoding thread: reports ended voices at once (the callback wakes it) and tops up the
// rings at least every RefillIntervalMs.
void AudioEngine::Impl::DecodeLoop() {
    std::vector<std::shared_ptr<VoiceCore>> voices;
    while (!quit.load()) {
        SDL_SemWaitTimeout(wake, RefillIntervalMs);
        {
            std::lock_guard<std::mutex> lock(feedMutex);
            voices = feeding;
        }
        for (const auto& v : voices) {
            std::lock_guard<std::mutex> lock(v->decodeMutex);
            if (v->feeding && v->ended.load(std::memory_order_acquire) &&
                !v->endReported.exchange(true) && v->onEnded)
                v->onEnded();
        }
        for (const auto& v : voices) {
            std::lock_guard<std::mutex> lock(v->decodeMutex);
            if (v->feeding && !v->drained.load(std::memory_order_relaxed))
                v->Fill(SIZE_MAX);
        }
        voices.clear();
    }
}

AudioEngine& AudioEngine::Instance() {
    if (!instance) {
        instance = new AudioEngine; // lives as long as the process; released by ShutdownInstance
        qAddPostRoutine(ShutdownInstance);
    }
    return *instance;
}

AudioEngine::AudioEngine() : d_(std::make_unique<Impl>()) {
    d_->wake = SDL_CreateSemaphore(0);
    d_->mixing.reserve(64); // a follower joining the set in the callback should not allocate
    OpenDevice();
    d_->decoder = std::thread([d = d_.get()] { d->DecodeLoop(); });
    if (QCoreApplication::instance()) {
        d_->watch = new QTimer(this);
        connect(d_->watch, &QTimer::timeout, this, &AudioEngine::CheckDevice);
        d_->watch->start(WatchIntervalMs);
    }
}

AudioEngine::~AudioEngine() {
    Shutdown();
}

void AudioEngine::Shutdown() {
    if (d_->watch)
        d_->watch->stop();
    if (d_->decoder.joinable()) {
        d_->quit = true;
        SDL_SemPost(d_->wake);
        d_->decoder.join();
    }
    if (d_->device) {
        SDL_CloseAudioDevice(d_->device);
        d_->device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    d_->mixing.clear();
    d_->feeding.clear();
}

void AudioEngine::OpenDevice() {
    // Files at another rate are converted with libsamplerate's sinc converter where the system
    // has it (SDL loads it itself), else with SDL's own.
    SDL_SetHint(SDL_HINT_AUDIO_RESAMPLING_MODE, "medium");
    // SDL would otherwise turn SIGINT and SIGTERM into events nobody reads, and the program
    // could no longer be ended by the system (shutdown) or from a terminal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QByteArray app = QCoreApplication::applicationName().toUtf8();
    if (!app.isEmpty())
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, app.constData());
    // A device that only runs at another rate is taken at its own rate, so that the files are
    // converted once, here, and not again by the driver.
    if (OpenWith(nullptr, PreferredRate, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE))
        return;
    FallBack(QString("No audio device could be opened (%1).").arg(SDL_GetError()));
}

bool AudioEngine::OpenWith(const char* driver, int rate, int allowedChanges) {
    if (driver)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = Impl::Mix;
    want.userdata = d_.get();
    SDL_AudioSpec have{};
    d_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, allowedChanges);
    if (!d_->device) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetError("%s", error.c_str());
        return false;
    }
    d_->rate = have.freq;
    SDL_PauseAudioDevice(d_->device, 0);
    return true;
}

// Plays on in real time without sound, so that runs and countdowns go on as usual.
void AudioEngine::FallBack(const QString& reason) {
    OpenWith("dummy", d_->rate, 0);
    d_->fallback = true;
    d_->reason = reason;
    if (d_->announced)
        return;
    d_->announced = true;
    QMetaObject::invokeMethod(
        this, [this, reason] { emit FellBackToSilence(reason); }, Qt::QueuedConnection);
}

// A device that disappears (a USB interface pulled) stops; SDL goes on calling the mixer at the
// device's pace, so files still end. Reopen the default output, or fall back to silence.
void AudioEngine::CheckDevice() {
    if (!d_->device || SDL_GetAudioDeviceStatus(d_->device) != SDL_AUDIO_STOPPED)
        return;
    SDL_CloseAudioDevice(d_->device);
    d_->device = 0;
    SDL_AudioSpec want{};
    want.freq = d_->rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = Impl::Mix;
    want.userdata = d_.get();
    d_->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (d_->device) {
        SDL_PauseAudioDevice(d_->device, 0);
        return;
    }
    const QString error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    FallBack(QString("The audio device was lost and none could be reopened (%1).").arg(error));
}

void AudioEngine::Attach(const std::shared_ptr<VoiceCore>& voice) {
    SDL_LockAudioDevice(d_->device);
    d_->mixing.push_back(voice);
    SDL_UnlockAudioDevice(d_->device);
    {
        std::lock_guard<std::mutex> lock(d_->feedMutex);
        d_->feeding.push_back(voice);
    }
    SDL_SemPost(d_->wake);
}

void AudioEngine::AttachAfter(const std::shared_ptr<VoiceCore>& previous,
                              const std::shared_ptr<VoiceCore>& voice) {
    SDL_LockAudioDevice(d_->device);
    const bool previousPlays =
        previous && !previous->ended.load() &&
        std::find(d_->mixing.begin(), d_->mixing.end(), previous) != d_->mixing.end();
    if (previousPlays)
        previous->follower = voice;
    else
        d_->mixing.push_back(voice);
    SDL_UnlockAudioDevice(d_->device);
    {
        std::lock_guard<std::mutex> lock(d_->feedMutex);
        d_->feeding.push_back(voice);
    }
    SDL_SemPost(d_->wake);
}

void AudioEngine::Detach(const VoiceCore* voice) {
    auto same = [voice](const std::shared_ptr<VoiceCore>& v) { return v.get() == voice; };
    SDL_LockAudioDevice(d_->device);
    // A stopped leader lets its follower go, and a follower that waits is taken off its leader.
    for (const auto& v : d_->mixing)
        if (v.get() == voice || v->follower.get() == voice)
            v->follower.reset();
    std::erase_if(d_->mixing, same);
    SDL_UnlockAudioDevice(d_->device);
    std::lock_guard<std::mutex> lock(d_->feedMutex);
    std::erase_if(d_->feeding, same);
}

bool AudioEngine::HasDevice() const {
    return d_->device != 0;
}

void AudioEngine::LockMixer() {
    SDL_LockAudioDevice(d_->device);
}
void AudioEngine::UnlockMixer() {
    SDL_UnlockAudioDevice(d_->device);
}

bool AudioEngine::SilentFallback() const {
    return d_->fallback;
}
QString AudioEngine::FallbackReason() const {
    return d_->reason;
}
QString AudioEngine::DriverName() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? QString::fromUtf8(name) : QString();
}
int AudioEngine::SampleRate() const {
    return d_->rate;
}
