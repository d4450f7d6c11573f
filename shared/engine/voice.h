#pragma once
// One loaded audio file of a playback control. The file is decoded (libsndfile), converted to
// stereo at the device's rate by the voice's own resampler (libsoxr), and handed to the device
// callback through lock-free rings. The UI thread opens, starts, seeks and stops; the voice's own
// reader thread decodes and reports what happened; the device callback only reads rings, so it
// never waits for the disk. A read that stalls (a network share, a disk spinning up) holds up only
// its own voice: Start, Seek, Stop and the destructor never wait for it.
#include "audioengine.h"
#include "playbackerror.h"
#include "samplering.h"

#include <QObject>
#include <QString>
#include <SDL_mutex.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sndfile.h>
#include <soxr.h>
#include <vector>

// What happened to one start of a voice. Every start gives Began, then at most one ReadFailed,
// then Ended (unless it is stopped or started again first).
struct VoiceEvent {
    enum class Kind {
        Began,      // its first sample went to the device
        Ended,      // its last sample went to the device (the file's end, or its end point)
        ReadFailed, // the file could not be read on; it ends where the readable part ends
    };
    Kind kind = Kind::Began;
    // The number Start or StartAfter returned for the start this is about.
    quint64 start = 0;
    // Began and Ended: the output's device frame (AudioEngine::OutputFrames) at which the first
    // sample went out, or the one after the last.
    qint64 deviceFrame = 0;
    QString reason; // ReadFailed: why, as the system put it
};

// One start or jump of a voice: the frames the reader made for it and what the callback did with
// them. A voice has two, so that a jump is prepared beside the one that plays and swapped in.
struct VoiceTake {
    explicit VoiceTake(size_t ringSamples) : ring(ringSamples) {}
    SampleRing ring; // device frames, interleaved stereo
    // Written by the reader before the take is handed to the callback.
    std::atomic<quint64> start{0};
    std::atomic<int64_t> fromFrame{0}; // file frame it begins at
    std::atomic<quint64> request{0};   // the start's or jump's request number
    std::atomic<float> gain{1.0f};
    std::atomic<bool> drained{false}; // every frame of it is in the ring
    // Written by the callback.
    std::atomic<int64_t> framesOut{0}; // device frames handed out
};

// The part of a voice shared by the UI thread, the reader thread and the device callback.
struct VoiceCore {
    explicit VoiceCore(size_t ringSamples);
    ~VoiceCore();

    QString path;
    // Guards the decoder and the resampler. Held by the reader during a file read; the UI thread
    // never takes it once the voice is open.
    std::mutex decodeMutex;
    SNDFILE* file = nullptr;
    soxr_t resampler = nullptr; // null when the file is already at the device's rate
    int fileRate = 0, fileChannels = 0;
    int64_t fileFrames = 0;
    int deviceRate = 0;
    bool fileEnded = false; // the decoder has given its last frame (or failed)
    QString readError;      // why the last read failed; empty when it did not
    // Since the last rewind (to readFrom): file frames taken from the decoder, device frames
    // made, and the device frames due once the input has ended (-1 until then).
    int64_t readFrom = 0, framesIn = 0, framesMade = 0, framesDue = -1;
    int64_t endFrame = -1; // file frame to stop at (exclusive); -1 for the file's end
    std::vector<float> fileBuffer, stereoBuffer;
    std::vector<float> outBuffer; // converted frames, handed out from outAt to outLen
    size_t outLen = 0, outAt = 0;

    // Produces up to maxFrames device frames into dst; 0 once over. decodeMutex held.
    size_t Produce(float* dst, size_t maxFrames);
    // Everything up to the end (or the end point) has been produced.
    bool Exhausted() const;
    // Tops up a take's ring by at most maxFrames. decodeMutex held.
    void Fill(VoiceTake& take, size_t maxFrames);
    // Seeks the decoder to a file frame and forgets what was converted. decodeMutex held.
    void Rewind(int64_t frame);
    // Reads and converts the next chunk into outBuffer (flushing the resampler at the end).
    void Convert();

    // What the UI asked for, taken by the reader. Guarded by requestMutex, held only to copy.
    struct Request {
        bool pending = false;
        bool seek = false; // a jump within the current start
        quint64 start = 0;
        quint64 number = 0; // counts every start and jump asked for
        int64_t frame = 0;
        int64_t endFrame = -1;
        float gain = 1.0f;
    };
    std::mutex requestMutex;
    Request request;
    QObject* context = nullptr; // guarded by requestMutex; cleared when the Voice goes
    std::function<void(const VoiceEvent&)> handler; // guarded by requestMutex

    VoiceTake takes[2];
    // The take the reader handed over last and not yet taken by the callback.
    std::atomic<VoiceTake*> pending{nullptr};
    // The take the callback mixes (also read by the UI for the position).
    std::atomic<VoiceTake*> playing{nullptr};
    // The start the UI wants heard; a take of another start is not mixed.
    std::atomic<quint64> current{0};
    std::atomic<bool> paused{false};
    // A factor on top of the start's gain that may change while the voice plays (a programme
    // lowered under a cart); 1 leaves it as it is.
    std::atomic<float> duck{1.0f};
    // The stream whose mixer reads the voice's rings; null while none does. An output moving to
    // another stream has its voices in both for a moment: the second mixer leaves a voice alone
    // until the first has let it go, so that a ring never has two readers.
    std::atomic<const void*> mixer{nullptr};
    // Written by the callback: the start that began and the one that ended, with their device
    // frames (the frame is stored before the start's number).
    std::atomic<quint64> beganStart{0}, endedStart{0};
    std::atomic<int64_t> beganAt{0}, endedAt{0};

    SDL_sem* wake = nullptr;           // the reader's alarm
    std::atomic<bool> released{false}; // the voice is gone; the reader ends
    bool readerRunning = false;        // UI thread only
};

// Test hook: called before every read a reader thread makes (not the reads of Open on the
// caller's thread), with the file's path. A hook that blocks stalls that voice only.
void SetBackgroundReadHook(std::function<void(const QString& path)> hook);
// Test hook: background reads of a file whose path ends with suffix fail from file frame
// fromFrame on (an empty suffix ends this).
void FailBackgroundReadForTest(const QString& suffix, int64_t fromFrame);

// The libsoxr quality recipe every voice converts with (for the benchmark's comparison).
unsigned long VoiceResampleRecipe();

// Voices whose shared part still exists (the engine keeps the audio driver up while any does).
int LiveVoiceCores();

// Lets every reader thread end, waiting up to waitMs for those that are in a read.
void StopVoiceReaders(int waitMs);

// Opens path for decoding into stereo frames at deviceRate. On failure returns null and sets
// *error; a file that opens has given its first frames.
std::shared_ptr<VoiceCore> OpenVoiceCore(const QString& path, int deviceRate, PlaybackError* error);

class Voice {
public:
    // Opens path for playback. On failure returns null and sets *error.
    static std::unique_ptr<Voice> Open(const QString& path, PlaybackError* error);
    ~Voice();

    // Events of every start go to handler on context's thread, in the order they happened; none
    // arrive once context is gone. Set before the first start.
    void SetEventHandler(QObject* context, std::function<void(const VoiceEvent&)> handler);

    // The linear gain of the next start (1: as the file is).
    void SetGain(float gain);
    // Lowers (or restores, with 1) the voice at once, also while it plays.
    void SetDuck(float factor);
    // The next start plays up to this file position, then ends as at the file's end; a negative
    // value (the default) plays to the file's end.
    void SetEndMs(int ms);

    int LengthMs() const;
    // Where playback stands: the start position plus the frames handed to the device.
    int PositionMs() const;

    // Plays from ms (clamped to the file) on the given output and returns the number of this
    // start, which its events carry. Returns at once: the voice begins when its first frames are
    // decoded, and says so with Began.
    quint64 Start(int ms, AudioOutput output = AudioOutput::Programme);
    // Has the engine begin this voice at the sample after previous's last one, inside the same
    // device buffer, on previous's output. When previous has already played out, or is not
    // playing, it begins at once. It plays from ms into this file.
    quint64 StartAfter(const Voice& previous, int ms = 0);
    // A segue: this voice begins where previous's play position reaches segueAtMs (ms into
    // previous's file; at once when it is past it), and previous plays on under it for at most
    // overlapMs, then ends with a fade of a few ms. When previous ends before segueAtMs, this
    // begins at the sample after its last one, as StartAfter. A negative segueAtMs is StartAfter.
    quint64 SegueAfter(const Voice& previous, int ms, int segueAtMs, int overlapMs);
    void SetPaused(bool on);
    // Jumps while started; nothing otherwise. The jump is decoded beside the playing part and
    // swapped in without silence when ready.
    void Seek(int ms);
    // Silences the voice at once; no event of the stopped start follows.
    void Stop();
    bool Started() const;
    // The start's first sample has gone to the device (its Began may still be on its way).
    bool HasBegun(quint64 start) const;
    // The number of the start that plays (or played last); 0 before the first.
    quint64 CurrentStart() const;

private:
    explicit Voice(std::shared_ptr<VoiceCore> core);
    int64_t FrameAt(int ms) const;
    void StartReader();
    quint64 Request(int ms, bool seek);
    std::shared_ptr<VoiceCore> core_;
    bool attached_ = false;
    AudioOutput output_ = AudioOutput::Programme;
    float gain_ = 1.0f;
    int endMs_ = -1;
    quint64 start_ = 0;
    int startMs_ = 0; // where the current start or jump begins, until it has begun
    quint64 requests_ = 0;
};
