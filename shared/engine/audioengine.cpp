#include "audioengine.h"

#include "audiodiagnostics.h"
#include "voice.h"

#include <QCoreApplication>
#include <QTimer>
#include <SDL.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr int PreferredRate = 44100;
// Frames per device callback. The end of a file is seen at the callback that hands out its last
// frame, and the next file can only begin at the following one, so this bounds the silence
// between two files (512 frames: under 12 ms).
constexpr int DeviceFrames = 512;
constexpr int WatchIntervalMs = 500;
constexpr int RetryIntervalMs = 3000;
constexpr int ReaderStopWaitMs = 1000;

AudioEngine* instance = nullptr;

// As the preferences show it: "System default" or the device's name, quoted.
QString DeviceLabel(const QString& device) {
    return QStringLiteral("\"%1\"").arg(device.isEmpty() ? QStringLiteral("System default")
                                                         : device);
}
} // namespace

QString AudioOutputName(AudioOutput output) {
    switch (output) {
    case AudioOutput::Programme:
        return QStringLiteral("Programme");
    case AudioOutput::Carts:
        return QStringLiteral("Carts");
    case AudioOutput::Preview:
        return QStringLiteral("Preview");
    }
    return {};
}

void AudioEngine::ShutdownInstance() {
    if (instance)
        instance->Shutdown();
}

// A voice in a stream, with the output it plays for (so the output can move to another stream).
struct MixEntry {
    std::shared_ptr<VoiceCore> voice;
    AudioOutput output;
};

// One device stream: the voices of every output that chose this device, mixed together. Its
// mixing runs on SDL's device thread, or on the pacing thread while the device is silent.
struct AudioEngine::Stream {
    Impl* owner = nullptr;
    QString wanted; // the chosen device; empty for the system default

    std::mutex mixLock; // guards mixing; held by the mixing thread for one buffer
    std::vector<MixEntry> mixing;
    // A follower joining the set in the callback should not allocate there.
    Stream() { mixing.reserve(64); }

    SDL_AudioDeviceID device = 0;
    // The chosen device is missing: the outputs that chose it are mixed in the default stream
    // meanwhile (a stream of its own might not open beside it: many drivers have one device).
    bool onDefault = false;
    bool silent = false;
    QString reason;     // why it is silent or on the default
    QString lastFailed; // the last failure written to the diagnostics
    bool fakeLost = false;

    std::thread pacer;
    std::atomic<bool> pacerQuit{false};
    std::atomic<int> captureAs{-1}; // the first output on this stream, for the capture hook
};

struct AudioEngine::Impl {
    AudioEngine* engine = nullptr;
    std::array<QString, AudioOutputCount> chosen;
    std::array<Stream*, AudioOutputCount> streamOf{};
    std::vector<std::unique_ptr<Stream>> streams;

    bool audioUp = false;
    QString driver;
    QString lastDriverNote;
    int rate = PreferredRate;
    int bufferFrames = DeviceFrames;
    bool rateFixed = false;
    bool announced = false;
    bool refuse = false;
    QTimer* watch = nullptr;
    QTimer* retry = nullptr;
    AudioDiagnostics diagnostics;
    std::atomic<CaptureFn> capture{nullptr};

    static void SDLCALL DeviceCallback(void* userdata, Uint8* stream, int len);
    void MixStream(Stream& s, float* out, size_t samples);
    void PacerLoop(Stream* s, int frames, int framesPerSecond);

    bool InitAudio(QString* error);
    void QuitAudio();
    bool OpenReal(Stream& s, const QString& name, QString* error);
    void OpenStream(Stream& s, const QString& why);
    void GoSilent(Stream& s, const QString& reason);
    void StartPacer(Stream& s);
    void StopPacer(Stream& s);
    void CloseStream(Stream& s);
    Stream* StreamFor(const QString& device);
    // The stream of the system default, made and opened when there is none.
    Stream& DefaultStream();
    // Moves an output, with its playing voices, to another stream.
    void MoveOutput(AudioOutput output, Stream& to);
    // Closes a stream no output chose or plays on.
    void DropIfUnused(Stream* s);
    void MarkCaptureOutputs();
    QString OutputsOf(const Stream& s) const;
    void Trouble(Stream& s, const QString& message);
    void Restored(Stream& s, const QString& message);
};

// The per-voice step of the mixing: adds the voice's ready samples into out and marks its end
// when the last frame has gone out, waking its reader to report it. Returns the samples given,
// so that a follower can go on from there.
static size_t MixVoice(float* out, size_t samples, VoiceCore& v) {
    if (v.paused.load(std::memory_order_relaxed) || v.ended.load(std::memory_order_relaxed))
        return samples;
    // Read before the ring: when it says drained, every frame is already in the ring.
    const bool drained = v.drained.load(std::memory_order_acquire);
    const size_t got = v.ring.ReadAdd(out, samples);
    v.framesOut.fetch_add(int64_t(got / 2), std::memory_order_relaxed);
    if (drained && v.ring.ReadAvailable() == 0) {
        v.ended.store(true, std::memory_order_release);
        SDL_SemPost(v.wake);
    }
    return got;
}

// Sums every voice of the stream. Takes only the stream's own lock, which the UI thread holds for
// a moment at most, and never touches a file.
void AudioEngine::Impl::MixStream(Stream& s, float* out, size_t samples) {
    std::fill(out, out + samples, 0.0f);
    {
        std::lock_guard<std::mutex> lock(s.mixLock);
        // A follower joins the set below; it is mixed here only from where its leader ended.
        const size_t count = s.mixing.size();
        for (size_t k = 0; k < count; ++k) {
            VoiceCore& v = *s.mixing[k].voice;
            const size_t got = MixVoice(out, samples, v);
            if (v.follower && v.ended.load(std::memory_order_relaxed)) {
                // The next file begins at the sample after this one's last.
                MixEntry next{std::move(v.follower), s.mixing[k].output};
                MixVoice(out + got, samples - got, *next.voice);
                s.mixing.push_back(std::move(next));
            }
        }
    }
    for (size_t i = 0; i < samples; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    const int as = s.captureAs.load(std::memory_order_relaxed);
    if (CaptureFn fn = capture.load(std::memory_order_acquire); fn && as >= 0)
        fn(AudioOutput(as), out, samples);
}

void SDLCALL AudioEngine::Impl::DeviceCallback(void* userdata, Uint8* stream, int len) {
    auto* s = static_cast<Stream*>(userdata);
    s->owner->MixStream(*s, reinterpret_cast<float*>(stream), size_t(len) / sizeof(float));
}

// Stands in for a device that is not there: mixes at the device's pace and throws the sound
// away, so that files still end and positions and countdowns stay true.
void AudioEngine::Impl::PacerLoop(Stream* s, int frames, int framesPerSecond) {
    std::vector<float> buffer(size_t(frames) * 2);
    const auto start = std::chrono::steady_clock::now();
    const double period = double(frames) / framesPerSecond;
    for (int64_t n = 1; !s->pacerQuit.load(); ++n) {
        MixStream(*s, buffer.data(), buffer.size());
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(period * double(n))));
    }
}

void AudioEngine::Impl::StartPacer(Stream& s) {
    if (s.pacer.joinable())
        return;
    s.pacerQuit = false;
    // The pace is handed over, not read later: a device opening meanwhile changes the buffer size.
    s.pacer =
        std::thread([this, p = &s, frames = bufferFrames, r = rate] { PacerLoop(p, frames, r); });
}

void AudioEngine::Impl::StopPacer(Stream& s) {
    if (!s.pacer.joinable())
        return;
    s.pacerQuit = true;
    s.pacer.join();
}

bool AudioEngine::Impl::InitAudio(QString* error) {
    if (audioUp)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = QString::fromUtf8(SDL_GetError());
        return false;
    }
    audioUp = true;
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? QString::fromUtf8(name) : QString();
    QStringList devices;
    for (int i = 0, n = SDL_GetNumAudioDevices(0); i < n; ++i)
        devices << QString::fromUtf8(SDL_GetAudioDeviceName(i, 0));
    // Restarted every few seconds while nothing plays: written when something changed.
    const QString note = QString("Audio driver \"%1\" started; output devices: %2")
                             .arg(driver, devices.isEmpty() ? "(none listed)"
                                                            : "\"" + devices.join("\", \"") + "\"");
    if (note != lastDriverNote)
        diagnostics.Write(note);
    lastDriverNote = note;
    return true;
}

// Only when no stream has a device: a sound server that went away and came back is reached
// again through a fresh start of the driver.
void AudioEngine::Impl::QuitAudio() {
    if (!audioUp)
        return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioUp = false;
    driver.clear();
}

// Opens name (empty: the default) for the stream and hands the mixing over to it: the new
// device is opened paused, the old one or the pacer stopped, then the new one started.
bool AudioEngine::Impl::OpenReal(Stream& s, const QString& name, QString* error) {
    if (refuse) {
        *error = QStringLiteral("refused by the test hook");
        return false;
    }
    if (!InitAudio(error))
        return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = DeviceCallback;
    want.userdata = &s;
    SDL_AudioSpec have{};
    const QByteArray utf8 = name.toUtf8();
    // The first device that opens sets the rate, at its own rate where it only runs at another,
    // so that the files are converted once, here, and not again by the driver. Every later device
    // is opened at that rate, which the voices are already converted to.
    const int allowed = rateFixed ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(name.isEmpty() ? nullptr : utf8.constData(), 0, &want, &have, allowed);
    if (!id) {
        *error = QString::fromUtf8(SDL_GetError());
        return false;
    }
    if (!rateFixed) {
        rate = have.freq;
        rateFixed = true;
    }
    bufferFrames = have.samples;
    StopPacer(s);
    if (s.device)
        SDL_CloseAudioDevice(s.device);
    s.device = id;
    s.silent = false;
    s.fakeLost = false;
    SDL_PauseAudioDevice(id, 0);
    diagnostics.Write(
        QString("Opened the audio output %1 for %2 on driver \"%3\": %4 Hz, %5 frames a buffer")
            .arg(DeviceLabel(name), OutputsOf(s), driver)
            .arg(have.freq)
            .arg(have.samples));
    return true;
}

// The chosen device; else, for a named one, the default stream takes its outputs; else (the
// default itself) silence. why names the occasion for the messages ("could not be opened",
// "was lost").
void AudioEngine::Impl::OpenStream(Stream& s, const QString& why) {
    QString error;
    if (OpenReal(s, s.wanted, &error)) {
        s.onDefault = false;
        s.reason.clear();
        return;
    }
    if (!s.wanted.isEmpty()) {
        StopPacer(s);
        s.silent = false;
        s.onDefault = true;
        s.reason = QString("The audio output %1 for %2 %3 (%4); the system default output plays "
                           "instead.")
                       .arg(DeviceLabel(s.wanted), OutputsOf(s), why, error);
        Trouble(s, s.reason);
        Stream& fallback = DefaultStream();
        for (int o = 0; o < AudioOutputCount; ++o)
            if (chosen[size_t(o)] == s.wanted)
                MoveOutput(AudioOutput(o), fallback);
        return;
    }
    GoSilent(s, QString("The audio output %1 for %2 %3 (%4); playback goes on in silence and the "
                        "output is tried again every few seconds.")
                    .arg(DeviceLabel(s.wanted), OutputsOf(s), why, error));
}

void AudioEngine::Impl::GoSilent(Stream& s, const QString& reason) {
    if (s.device) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
    }
    s.silent = true;
    s.onDefault = false;
    s.reason = reason;
    StartPacer(s);
    Trouble(s, reason);
    if (!announced) {
        announced = true;
        QMetaObject::invokeMethod(
            engine, [e = engine, reason] { emit e->FellBackToSilence(reason); },
            Qt::QueuedConnection);
    }
}

void AudioEngine::Impl::CloseStream(Stream& s) {
    StopPacer(s);
    if (s.device) {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
    }
}

AudioEngine::Stream* AudioEngine::Impl::StreamFor(const QString& device) {
    for (const auto& s : streams)
        if (s->wanted == device)
            return s.get();
    return nullptr;
}

AudioEngine::Stream& AudioEngine::Impl::DefaultStream() {
    if (Stream* s = StreamFor(QString()))
        return *s;
    auto stream = std::make_unique<Stream>();
    stream->owner = this;
    Stream& s = *stream;
    streams.push_back(std::move(stream));
    OpenStream(s, "could not be opened");
    return s;
}

void AudioEngine::Impl::MoveOutput(AudioOutput output, Stream& to) {
    Stream* from = streamOf[size_t(output)];
    if (from == &to)
        return;
    std::vector<MixEntry> moving;
    {
        std::lock_guard<std::mutex> lock(from->mixLock);
        auto mine = [output](const MixEntry& e) { return e.output == output; };
        std::copy_if(from->mixing.begin(), from->mixing.end(), std::back_inserter(moving), mine);
        std::erase_if(from->mixing, mine);
    }
    {
        std::lock_guard<std::mutex> lock(to.mixLock);
        to.mixing.insert(to.mixing.end(), moving.begin(), moving.end());
    }
    streamOf[size_t(output)] = &to;
    MarkCaptureOutputs();
}

void AudioEngine::Impl::DropIfUnused(Stream* s) {
    if (!s)
        return;
    const bool used = std::find(streamOf.begin(), streamOf.end(), s) != streamOf.end() ||
                      std::find(chosen.begin(), chosen.end(), s->wanted) != chosen.end();
    if (used)
        return;
    CloseStream(*s);
    std::erase_if(streams, [s](const auto& p) { return p.get() == s; });
}

void AudioEngine::Impl::MarkCaptureOutputs() {
    for (const auto& s : streams) {
        const auto at = std::find(streamOf.begin(), streamOf.end(), s.get());
        s->captureAs = at == streamOf.end() ? -1 : int(at - streamOf.begin());
    }
}

QString AudioEngine::Impl::OutputsOf(const Stream& s) const {
    QStringList names;
    for (int o = 0; o < AudioOutputCount; ++o)
        if (chosen[size_t(o)] == s.wanted)
            names << AudioOutputName(AudioOutput(o));
    return names.join(", ");
}

// Signals go out queued, so that a window connecting just after the engine opened still hears
// of a device that failed at start.
void AudioEngine::Impl::Trouble(Stream& s, const QString& message) {
    s.lastFailed.clear();
    diagnostics.Write(message);
    QMetaObject::invokeMethod(
        engine,
        [e = engine, message] {
            emit e->OutputTrouble(message);
            emit e->HealthChanged();
        },
        Qt::QueuedConnection);
}

void AudioEngine::Impl::Restored(Stream& s, const QString& message) {
    s.lastFailed.clear();
    diagnostics.Write(message);
    QMetaObject::invokeMethod(
        engine,
        [e = engine, message] {
            emit e->OutputRestored(message);
            emit e->HealthChanged();
        },
        Qt::QueuedConnection);
}

AudioEngine& AudioEngine::Instance() {
    if (!instance) {
        instance = new AudioEngine; // lives as long as the process; released by ShutdownInstance
        qAddPostRoutine(ShutdownInstance);
    }
    return *instance;
}

AudioEngine::AudioEngine() : d_(std::make_unique<Impl>()) {
    d_->engine = this;
    // Files at another rate are converted with libsamplerate's sinc converter where the system
    // has it (SDL loads it itself), else with SDL's own.
    SDL_SetHint(SDL_HINT_AUDIO_RESAMPLING_MODE, "medium");
    // SDL would otherwise turn SIGINT and SIGTERM into events nobody reads, and the program
    // could no longer be ended by the system (shutdown) or from a terminal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QByteArray app = QCoreApplication::applicationName().toUtf8();
    if (!app.isEmpty())
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, app.constData());

    auto stream = std::make_unique<Stream>();
    stream->owner = d_.get();
    d_->streamOf.fill(stream.get());
    d_->streams.push_back(std::move(stream));
    d_->MarkCaptureOutputs();
    d_->OpenStream(*d_->streams.front(), "could not be opened");
    d_->rateFixed = true; // voices are converted to this rate from now on, device or not

    if (QCoreApplication::instance()) {
        d_->watch = new QTimer(this);
        connect(d_->watch, &QTimer::timeout, this, &AudioEngine::CheckDevices);
        d_->watch->start(WatchIntervalMs);
        d_->retry = new QTimer(this);
        connect(d_->retry, &QTimer::timeout, this, &AudioEngine::RetryDevices);
        d_->retry->start(RetryIntervalMs);
    }
}

AudioEngine::~AudioEngine() {
    Shutdown();
}

void AudioEngine::Shutdown() {
    if (d_->watch)
        d_->watch->stop();
    if (d_->retry)
        d_->retry->stop();
    StopVoiceReaders(ReaderStopWaitMs);
    for (const auto& s : d_->streams) {
        d_->CloseStream(*s);
        s->mixing.clear();
    }
    d_->QuitAudio();
}

// A device that disappears (a USB interface pulled, the sound server gone) stops; its stream is
// reopened on the chosen device or the default, or goes on in silence.
void AudioEngine::CheckDevices() {
    // By index: a stream that loses its device may make the default stream.
    for (size_t i = 0; i < d_->streams.size(); ++i) {
        Stream* s = d_->streams[i].get();
        if (!s->device)
            continue;
        if (!s->fakeLost && SDL_GetAudioDeviceStatus(s->device) != SDL_AUDIO_STOPPED)
            continue;
        d_->diagnostics.Write(QString("Lost the audio output %1 for %2")
                                  .arg(DeviceLabel(s->wanted), d_->OutputsOf(*s)));
        s->fakeLost = false;
        SDL_CloseAudioDevice(s->device);
        s->device = 0;
        d_->StartPacer(*s); // at once, so the voices keep their pace while the device reopens
        d_->OpenStream(*s, "was lost");
    }
}

// Every few seconds: each stream that is silent or not on its chosen device tries its device
// again; when it opens, the voices go on there from where they are.
void AudioEngine::RetryDevices() {
    bool anyDevice = false;
    for (const auto& s : d_->streams)
        anyDevice = anyDevice || s->device;
    if (!anyDevice)
        d_->QuitAudio();
    for (size_t i = 0; i < d_->streams.size(); ++i) {
        Stream* s = d_->streams[i].get();
        if (!s->silent && !s->onDefault)
            continue;
        QString error;
        if (d_->OpenReal(*s, s->wanted, &error)) {
            const bool wasOnDefault = s->onDefault;
            s->onDefault = false;
            s->reason.clear();
            if (wasOnDefault) {
                for (int o = 0; o < AudioOutputCount; ++o)
                    if (d_->chosen[size_t(o)] == s->wanted)
                        d_->MoveOutput(AudioOutput(o), *s);
            }
            d_->Restored(*s, QString("The audio output %1 for %2 plays again.")
                                 .arg(DeviceLabel(s->wanted), d_->OutputsOf(*s)));
            if (wasOnDefault)
                d_->DropIfUnused(d_->StreamFor(QString()));
            break; // the list may have changed; the others follow at the next retry
        }
        // Written once for each new reason, not every few seconds for hours.
        if (error != s->lastFailed) {
            s->lastFailed = error;
            d_->diagnostics.Write(QString("Retry of the audio output %1 for %2 failed (%3)")
                                      .arg(DeviceLabel(s->wanted), d_->OutputsOf(*s), error));
        }
    }
}

QStringList AudioEngine::DeviceNames() const {
    QStringList names;
    if (!d_->audioUp)
        return names;
    for (int i = 0, n = SDL_GetNumAudioDevices(0); i < n; ++i)
        names << QString::fromUtf8(SDL_GetAudioDeviceName(i, 0));
    return names;
}

// The output's playing voices move with it.
void AudioEngine::SetOutputDevice(AudioOutput output, const QString& device) {
    const size_t o = size_t(output);
    if (d_->chosen[o] == device)
        return;
    d_->diagnostics.Write(
        QString("%1 output set to %2").arg(AudioOutputName(output), DeviceLabel(device)));
    const QString previous = d_->chosen[o];
    d_->chosen[o] = device;
    Stream* from = d_->streamOf[o];
    if (Stream* to = d_->StreamFor(device)) {
        d_->MoveOutput(output, to->onDefault ? d_->DefaultStream() : *to);
    } else {
        auto stream = std::make_unique<Stream>();
        stream->owner = d_.get();
        stream->wanted = device;
        to = stream.get();
        d_->streams.push_back(std::move(stream));
        d_->MoveOutput(output, *to);
        d_->OpenStream(*to, "could not be opened");
    }
    d_->DropIfUnused(from);
    d_->DropIfUnused(d_->StreamFor(previous)); // waiting on the default for its device
    d_->DropIfUnused(d_->StreamFor(QString()));
    emit HealthChanged();
}

QString AudioEngine::OutputDevice(AudioOutput output) const {
    return d_->chosen[size_t(output)];
}

bool AudioEngine::OutputSilent(AudioOutput output) const {
    return d_->streamOf[size_t(output)]->silent;
}

bool AudioEngine::SilentFallback() const {
    for (const auto& s : d_->streams)
        if (s->silent || s->onDefault)
            return true;
    return false;
}

QString AudioEngine::FallbackReason() const {
    QStringList reasons;
    for (const auto& s : d_->streams)
        if (s->silent || s->onDefault)
            reasons << s->reason;
    return reasons.join(' ');
}

QString AudioEngine::ProblemText() const {
    QStringList silent, defaulted;
    for (int o = 0; o < AudioOutputCount; ++o)
        if (d_->streamOf[size_t(o)]->silent)
            silent << AudioOutputName(AudioOutput(o));
    for (const auto& s : d_->streams)
        if (s->onDefault)
            defaulted << d_->OutputsOf(*s);
    QStringList parts;
    if (!silent.isEmpty())
        parts << "NO SOUND: " + silent.join(", ") + " output silent, retrying";
    if (!defaulted.isEmpty())
        parts << defaulted.join(", ") + " on the default output";
    return parts.join("; ");
}

QString AudioEngine::DriverName() const {
    return d_->driver;
}

int AudioEngine::SampleRate() const {
    return d_->rate;
}

void AudioEngine::SetDiagnosticsFile(const QString& path) {
    d_->diagnostics.SetFile(path);
}

QString AudioEngine::DiagnosticsFile() const {
    return d_->diagnostics.File();
}

void AudioEngine::SetRefuseDevicesForTest(bool refuse) {
    d_->refuse = refuse;
}

void AudioEngine::SimulateDeviceLossForTest(AudioOutput output) {
    d_->streamOf[size_t(output)]->fakeLost = true;
}

void AudioEngine::SetRetryIntervalForTest(int ms) {
    if (d_->retry)
        d_->retry->start(ms);
}

void AudioEngine::SetCaptureForTest(CaptureFn capture) {
    d_->capture.store(capture, std::memory_order_release);
}

void AudioEngine::Attach(const std::shared_ptr<VoiceCore>& voice, AudioOutput output) {
    Stream* s = d_->streamOf[size_t(output)];
    std::lock_guard<std::mutex> lock(s->mixLock);
    s->mixing.push_back({voice, output});
}

void AudioEngine::AttachAfter(const std::shared_ptr<VoiceCore>& previous,
                              const std::shared_ptr<VoiceCore>& voice, AudioOutput output) {
    Stream* s = d_->streamOf[size_t(output)];
    std::lock_guard<std::mutex> lock(s->mixLock);
    const bool previousPlays = previous && !previous->ended.load() &&
                               std::any_of(s->mixing.begin(), s->mixing.end(),
                                           [&](const MixEntry& e) { return e.voice == previous; });
    if (previousPlays)
        previous->follower = voice;
    else
        s->mixing.push_back({voice, output});
}

void AudioEngine::Detach(const VoiceCore* voice, AudioOutput output) {
    Stream* s = d_->streamOf[size_t(output)];
    std::lock_guard<std::mutex> lock(s->mixLock);
    // A stopped leader lets its follower go, and a follower that waits is taken off its leader.
    for (const MixEntry& e : s->mixing)
        if (e.voice.get() == voice || e.voice->follower.get() == voice)
            e.voice->follower.reset();
    std::erase_if(s->mixing, [voice](const MixEntry& e) { return e.voice.get() == voice; });
}

bool AudioEngine::HasDevice() const {
    return !d_->streams.empty();
}

void AudioEngine::LockMixer(AudioOutput output) {
    d_->streamOf[size_t(output)]->mixLock.lock();
}

void AudioEngine::UnlockMixer(AudioOutput output) {
    d_->streamOf[size_t(output)]->mixLock.unlock();
}
