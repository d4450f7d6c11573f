#include "audioengine.h"

#include "audiodiagnostics.h"
#include "commandqueue.h"
#include "voice.h"

#include <QCoreApplication>
#include <QTimer>
#include <SDL.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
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
// Voices one stream mixes at once (followers waiting on their leader included).
constexpr size_t MaxMixing = 64;
constexpr double TapSeconds = 1.0;
// A voice cut short under the next one (a segue) fades out over this, never a click.
constexpr int CutFadeMs = 5;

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

// What the UI thread asks of a stream's mixing thread.
struct MixCommand {
    enum class Kind { Attach, AttachAfter, Detach, RemoveOutput } kind = Kind::Attach;
    VoiceCore* voice = nullptr;
    VoiceCore* previous = nullptr; // AttachAfter: the leader
    AudioOutput output = AudioOutput::Programme;
    // AttachAfter with a segue: the leader's play position (device frames into its file) where
    // the voice begins, and where the leader is cut; -1 for a hand-over after the leader's end.
    int64_t followAt = -1, cutAt = -1;
};

// A voice in a stream, with the output it plays for and the voice waiting to follow it.
// Owned by the mixing thread.
struct MixEntry {
    VoiceCore* voice = nullptr;
    AudioOutput output = AudioOutput::Programme;
    VoiceCore* follower = nullptr;
    // Segue: where the follower begins and where this voice is cut (play positions as in
    // MixCommand); -1 when none.
    int64_t followAt = -1, cutAt = -1;
};

// One device stream: the voices of every output that chose this device, mixed together. Its
// mixing runs on SDL's device thread, or on the pacing thread while the device is silent.
struct AudioEngine::Stream {
    Impl* owner = nullptr;
    QString wanted; // the chosen device; empty for the system default

    // The mixing thread (the device callback, or the pacer while silent; never both at once)
    // owns the entries; the UI thread reaches it only through the queues.
    std::array<MixEntry, MaxMixing> mixing{};
    size_t mixCount = 0;
    CommandQueue<MixCommand, 1024> commands;
    CommandQueue<VoiceCore*, 2048> released;
    std::atomic<unsigned> outputMask{0}; // the outputs that play on this stream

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

// What an output's mix shows meters, written by whichever stream mixes the output.
struct OutputMeter {
    OutputMeter() : tap(size_t(std::lround(PreferredRate * TapSeconds)) * 2) {}
    std::atomic<float> peak{0.0f};
    std::atomic<int64_t> clock{0};               // frames mixed for the output
    std::atomic_flag writing = ATOMIC_FLAG_INIT; // a moving output may have two mixers a moment
    SampleRing tap;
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
    std::array<OutputMeter, AudioOutputCount> meters;
    // A reference the UI thread keeps for each voice it gave a stream, until the stream's mixing
    // thread gives it back: so the callback never frees a voice.
    struct Hold {
        std::shared_ptr<VoiceCore> voice;
        Stream* stream = nullptr;
        AudioOutput output = AudioOutput::Programme;
        VoiceCore* leader = nullptr;
        int64_t followAt = -1, cutAt = -1; // a segue over the leader
        bool detached = false;             // asked to go; only its release is awaited
    };
    std::vector<Hold> holds; // UI thread
    std::atomic<int64_t> mixMaxUs{0}, mixBuffers{0};

    static void SDLCALL DeviceCallback(void* userdata, Uint8* stream, int len);
    void MixStream(Stream& s, float* out, size_t samples);
    void RunCommands(Stream& s);
    void Release(Stream& s, VoiceCore* voice);
    void Meter(Stream& s, const float* out, size_t samples);
    // UI thread: hands a command to a stream, and takes back what its mixer let go.
    void Send(Stream& s, const MixCommand& command);
    void Collect();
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

// Where a take stands in its file, in device frames: its first frame's place plus the frames
// handed out.
static int64_t PlayPosition(const VoiceCore& v, const VoiceTake& take) {
    return take.fromFrame.load(std::memory_order_relaxed) * v.deviceRate / v.fileRate +
           take.framesOut.load(std::memory_order_relaxed);
}

// The per-voice step of the mixing: adds the voice's ready samples into out and marks its start
// and its end (clock is the output's frame at out[0]), waking its reader to report them.
// Returns the samples given, so that a follower can go on from there, and whether the voice is
// over (decided here: the UI thread may stop an ended voice at any moment). *cutAt (a play
// position, -1 for none) ends the voice early, faded over its last frames; a voice found past it
// (a jump into its ending) fades out from where it is, and *cutAt moves there. *from receives
// the play position of out[0], or -1 when nothing of the voice was mixed.
static size_t MixVoice(float* out, size_t samples, VoiceCore& v, const void* stream, int64_t clock,
                       int64_t* cutAt, bool* over, int64_t* from) {
    *from = -1;
    const quint64 current = v.current.load(std::memory_order_acquire);
    *over = current != 0 && v.endedStart.load(std::memory_order_relaxed) == current;
    if (current == 0 || *over)
        return samples;
    // Still mixed by the stream its output moves away from: heard here once that one lets go.
    const void* mixer = nullptr;
    if (!v.mixer.compare_exchange_strong(mixer, stream, std::memory_order_acq_rel) &&
        mixer != stream)
        return samples;
    VoiceTake* take = v.playing.load(std::memory_order_relaxed);
    if (VoiceTake* next = v.pending.exchange(nullptr, std::memory_order_acq_rel)) {
        take = next; // a start or a jump, prepared beside the part that played
        v.playing.store(take, std::memory_order_release);
    }
    // Not decoded yet (a slow read): the voice begins when its frames are there.
    if (!take || take->start.load(std::memory_order_relaxed) != current ||
        v.paused.load(std::memory_order_relaxed))
        return samples;
    // Read before the ring: when it says drained, every frame is already in the ring.
    const bool drained = take->drained.load(std::memory_order_acquire);
    const float gain =
        take->gain.load(std::memory_order_relaxed) * v.duck.load(std::memory_order_relaxed);
    const int64_t at = PlayPosition(v, *take);
    *from = at;
    size_t got = 0;
    bool cut = false;
    if (*cutAt < 0) {
        got = take->ring.ReadAdd(out, samples, gain);
    } else {
        // The frames before the fade as they are, the rest falling to nothing at the cut.
        const int64_t fade = std::max<int64_t>(1, int64_t(v.deviceRate) * CutFadeMs / 1000);
        if (at >= *cutAt)
            *cutAt = at + fade;
        const int64_t left = *cutAt - at;
        const size_t want = std::min(samples, size_t(left) * 2);
        const size_t plain = std::min(want, size_t(std::max<int64_t>(left - fade, 0)) * 2);
        got = take->ring.ReadAdd(out, plain, gain);
        if (got == plain && want > plain) {
            const int64_t inFade = std::min(left, fade);
            const float step = gain / float(fade);
            got += take->ring.ReadAddFading(out + plain, want - plain, step * float(inFade), step);
        }
        cut = at + int64_t(got / 2) >= *cutAt;
    }
    take->framesOut.fetch_add(int64_t(got / 2), std::memory_order_relaxed);
    bool wake = false;
    if (v.beganStart.load(std::memory_order_relaxed) != current && (got > 0 || drained)) {
        v.beganAt.store(clock, std::memory_order_relaxed);
        v.beganStart.store(current, std::memory_order_release);
        wake = true;
    }
    if (cut || (drained && take->ring.ReadAvailable() == 0 &&
                !v.pending.load(std::memory_order_acquire))) {
        v.endedAt.store(clock + int64_t(got / 2), std::memory_order_relaxed);
        v.endedStart.store(current, std::memory_order_release);
        *over = true;
        wake = true;
    }
    if (wake)
        SDL_SemPost(v.wake);
    return got;
}

static bool Over(const VoiceCore& v) {
    const quint64 current = v.current.load(std::memory_order_acquire);
    return current != 0 && v.endedStart.load(std::memory_order_acquire) == current;
}

// Gives a voice back to the UI thread, which drops its reference; freeing is never done here.
void AudioEngine::Impl::Release(Stream& s, VoiceCore* voice) {
    const void* mixer = &s;
    voice->mixer.compare_exchange_strong(mixer, nullptr, std::memory_order_acq_rel);
    // The queue holds more than the entries and followers a stream can have, and the UI thread
    // empties it at every command and twice a second.
    (void)s.released.Push(voice);
}

void AudioEngine::Impl::RunCommands(Stream& s) {
    MixCommand c;
    while (s.commands.Pop(&c)) {
        switch (c.kind) {
        case MixCommand::Kind::Attach:
        case MixCommand::Kind::AttachAfter: {
            MixEntry* leader = nullptr;
            for (size_t k = 0; c.previous && k < s.mixCount; ++k)
                if (s.mixing[k].voice == c.previous && !s.mixing[k].follower && !Over(*c.previous))
                    leader = &s.mixing[k];
            if (leader) {
                leader->follower = c.voice;
                leader->followAt = c.followAt;
                leader->cutAt = c.cutAt;
            } else if (s.mixCount < MaxMixing)
                s.mixing[s.mixCount++] = {c.voice, c.output, nullptr};
            else
                Release(s, c.voice); // more voices than a station plays at once: not heard
            break;
        }
        case MixCommand::Kind::Detach:
        case MixCommand::Kind::RemoveOutput:
            for (size_t k = 0; k < s.mixCount;) {
                MixEntry& e = s.mixing[k];
                const bool gone =
                    c.kind == MixCommand::Kind::Detach ? e.voice == c.voice : e.output == c.output;
                // A stopped leader lets its follower go; a follower that waits is taken off.
                if (e.follower && (gone || e.follower == c.voice)) {
                    Release(s, e.follower);
                    e.follower = nullptr;
                    e.followAt = e.cutAt = -1;
                }
                if (gone) {
                    Release(s, e.voice);
                    e = s.mixing[--s.mixCount];
                    s.mixing[s.mixCount] = {};
                } else {
                    ++k;
                }
            }
            break;
        }
    }
}

// The meters' view of the mix of every output on the stream.
void AudioEngine::Impl::Meter(Stream& s, const float* out, size_t samples) {
    float peak = 0.0f;
    for (size_t i = 0; i < samples; ++i)
        peak = std::max(peak, std::fabs(out[i]));
    const unsigned mask = s.outputMask.load(std::memory_order_relaxed);
    for (int o = 0; o < AudioOutputCount; ++o) {
        if (!(mask & (1u << o)))
            continue;
        OutputMeter& m = meters[size_t(o)];
        float seen = m.peak.load(std::memory_order_relaxed);
        while (peak > seen && !m.peak.compare_exchange_weak(seen, peak))
            ;
        m.clock.fetch_add(int64_t(samples / 2), std::memory_order_release);
        if (!m.writing.test_and_set(std::memory_order_acquire)) {
            if (m.tap.WriteAvailable() >= samples)
                m.tap.Write(out, samples);
            m.writing.clear(std::memory_order_release);
        }
    }
}

// Sums every voice of the stream. Takes no lock, allocates and frees nothing, never touches a
// file: the UI thread's commands arrive through the stream's queue.
void AudioEngine::Impl::MixStream(Stream& s, float* out, size_t samples) {
    const auto began = std::chrono::steady_clock::now();
    RunCommands(s);
    std::fill(out, out + samples, 0.0f);
    // A follower joins the set below; it is mixed here only from where it begins: after its
    // leader's last sample, or on a segue at the leader's segue frame, the leader going on.
    const size_t count = s.mixCount;
    for (size_t k = 0; k < count; ++k) {
        MixEntry& e = s.mixing[k];
        const int64_t clock = meters[size_t(e.output)].clock.load(std::memory_order_relaxed);
        bool over = false;
        int64_t from = -1;
        const size_t got = MixVoice(out, samples, *e.voice, &s, clock, &e.cutAt, &over, &from);
        if (!e.follower || s.mixCount >= MaxMixing)
            continue;
        // Where in out the follower begins: after the leader's last sample, or where the leader
        // passed the segue frame (at once when it was already past it).
        size_t at = got;
        bool join = over;
        if (e.followAt >= 0 && from >= 0 && from + int64_t(got / 2) > e.followAt) {
            at = size_t(std::max<int64_t>(e.followAt - from, 0)) * 2;
            join = true;
        }
        if (!join)
            continue;
        MixEntry next{std::exchange(e.follower, nullptr), e.output, nullptr};
        e.followAt = -1;
        int64_t ignored = -1;
        MixVoice(out + at, samples - at, *next.voice, &s, clock + int64_t(at / 2), &next.cutAt,
                 &over, &ignored);
        s.mixing[s.mixCount++] = next;
    }
    for (size_t i = 0; i < samples; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    Meter(s, out, samples);
    const int as = s.captureAs.load(std::memory_order_relaxed);
    if (CaptureFn fn = capture.load(std::memory_order_acquire); fn && as >= 0)
        fn(AudioOutput(as), out, samples);
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - began)
                           .count();
    int64_t most = mixMaxUs.load(std::memory_order_relaxed);
    while (us > most && !mixMaxUs.compare_exchange_weak(most, us))
        ;
    mixBuffers.fetch_add(1, std::memory_order_relaxed);
}

void AudioEngine::Impl::Send(Stream& s, const MixCommand& command) {
    Collect();
    // The queue is only full when the mixer has stopped running for a long time; the mixer
    // (device or pacer) always runs, so this waits a buffer or two at worst.
    for (int tries = 0; !s.commands.Push(command) && tries < 2000; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Collect();
    }
}

void AudioEngine::Impl::Collect() {
    for (const auto& s : streams) {
        VoiceCore* voice = nullptr;
        while (s->released.Pop(&voice)) {
            // A voice detached and attached again has two holds: the detached one goes first.
            auto at = std::find_if(holds.begin(), holds.end(), [&](const Hold& h) {
                return h.voice.get() == voice && h.stream == s.get() && h.detached;
            });
            if (at == holds.end())
                at = std::find_if(holds.begin(), holds.end(), [&](const Hold& h) {
                    return h.voice.get() == voice && h.stream == s.get();
                });
            if (at != holds.end())
                holds.erase(at);
        }
    }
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

// Only when no stream has a device and no voice exists: a sound server that went away and came
// back is reached again through a fresh start of the driver. Voices convert with their own
// resampler and never call into SDL's audio, but a device or its callback might.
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
    // The new stream takes the output's voices in the order they came (leaders before their
    // followers), then the old one lets them go. Between the two, both mixers may meet a voice:
    // the one that takes it second finds nothing new in its ring for that buffer.
    std::vector<Hold> moving;
    for (Hold& h : holds)
        if (h.stream == from && h.output == output && !h.detached) {
            moving.push_back(h);
            h.detached = true;
        }
    for (Hold& h : moving) {
        h.stream = &to;
        holds.push_back(h);
        Send(to, {h.leader ? MixCommand::Kind::AttachAfter : MixCommand::Kind::Attach,
                  h.voice.get(), h.leader, output, h.followAt, h.cutAt});
    }
    Send(*from, {MixCommand::Kind::RemoveOutput, nullptr, nullptr, output});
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
    // Its mixer has stopped: what it still held is let go here, also for the stream its voices
    // moved to.
    for (size_t k = 0; k < s->mixCount; ++k)
        for (VoiceCore* voice : {s->mixing[k].voice, s->mixing[k].follower}) {
            const void* mixer = s;
            if (voice)
                voice->mixer.compare_exchange_strong(mixer, nullptr, std::memory_order_acq_rel);
        }
    std::erase_if(holds, [s](const Hold& h) { return h.stream == s; });
    std::erase_if(streams, [s](const auto& p) { return p.get() == s; });
}

void AudioEngine::Impl::MarkCaptureOutputs() {
    for (const auto& s : streams) {
        const auto at = std::find(streamOf.begin(), streamOf.end(), s.get());
        s->captureAs = at == streamOf.end() ? -1 : int(at - streamOf.begin());
        unsigned mask = 0;
        for (int o = 0; o < AudioOutputCount; ++o)
            if (streamOf[size_t(o)] == s.get())
                mask |= 1u << o;
        s->outputMask = mask;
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
    for (const auto& s : d_->streams)
        d_->CloseStream(*s);
    d_->holds.clear();
    d_->QuitAudio();
}

// A device that disappears (a USB interface pulled, the sound server gone) stops; its stream is
// reopened on the chosen device or the default, or goes on in silence.
void AudioEngine::CheckDevices() {
    d_->Collect();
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
    d_->Collect();
    if (!anyDevice && LiveVoiceCores() == 0)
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
    d_->holds.push_back({voice, s, output, nullptr, -1, -1, false});
    d_->Send(*s, {MixCommand::Kind::Attach, voice.get(), nullptr, output});
}

void AudioEngine::AttachAfter(const std::shared_ptr<VoiceCore>& previous,
                              const std::shared_ptr<VoiceCore>& voice, AudioOutput output,
                              int64_t followAt, int64_t cutAt) {
    Stream* s = d_->streamOf[size_t(output)];
    d_->holds.push_back({voice, s, output, previous.get(), followAt, cutAt, false});
    d_->Send(*s,
             {MixCommand::Kind::AttachAfter, voice.get(), previous.get(), output, followAt, cutAt});
}

void AudioEngine::Detach(const std::shared_ptr<VoiceCore>& voice, AudioOutput output) {
    Stream* s = d_->streamOf[size_t(output)];
    for (Impl::Hold& h : d_->holds)
        if (h.voice == voice && h.stream == s)
            h.detached = true;
    d_->Send(*s, {MixCommand::Kind::Detach, voice.get(), nullptr, output});
}

bool AudioEngine::HasDevice() const {
    return !d_->streams.empty();
}

QStringList AudioEngine::CurrentTrouble() const {
    QStringList troubles;
    for (const auto& s : d_->streams)
        if (s->silent || s->onDefault)
            troubles << s->reason;
    return troubles;
}

int64_t AudioEngine::OutputFrames(AudioOutput output) const {
    return d_->meters[size_t(output)].clock.load(std::memory_order_acquire);
}

float AudioEngine::TakeOutputPeak(AudioOutput output) {
    return d_->meters[size_t(output)].peak.exchange(0.0f, std::memory_order_relaxed);
}

SampleRing& AudioEngine::OutputTap(AudioOutput output) {
    return d_->meters[size_t(output)].tap;
}

void AudioEngine::MixTimes(int64_t* maxMicroseconds, int64_t* buffers) const {
    *maxMicroseconds = d_->mixMaxUs.load();
    *buffers = d_->mixBuffers.load();
}
