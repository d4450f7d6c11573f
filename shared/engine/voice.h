#pragma once
// One loaded audio file of a playback control. The file is decoded (libsndfile), converted to the
// device's rate and channels, and queued in a ring that the device callback mixes from. The UI
// thread opens, starts, seeks and stops; the voice's own reader thread keeps the ring filled; the
// device callback only reads the ring, so it never waits for the disk. A read that stalls (a
// network share, a disk spinning up) holds up only its own voice: Stop and the destructor never
// wait for it.
#include "audioengine.h"
#include "playbackerror.h"
#include "samplering.h"

#include <QString>
#include <SDL_audio.h>
#include <SDL_mutex.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sndfile.h>
#include <vector>

// The part of a voice shared by the UI thread, the decoding thread and the device callback.
struct VoiceCore {
    VoiceCore(size_t ringSamples) : ring(ringSamples) {}
    ~VoiceCore();

    QString path;
    // Guards the decoder, the converter, the writing side of the ring and the fields below it.
    // Held by the reader during a file read; Stop and the destructor never wait for it.
    std::mutex decodeMutex;
    SNDFILE* file = nullptr;
    SDL_AudioStream* stream = nullptr; // null when the file already has the device's format
    int fileRate = 0, fileChannels = 0;
    int64_t fileFrames = 0;
    int deviceRate = 0;
    size_t chunkFrames = 1024; // file frames decoded at a time
    bool fileEnded = false;    // the decoder has given its last frame
    // Since the last rewind, when converting: file frames put in, device frames taken out, the
    // device frames due once the file has ended, and the silence put in after the end.
    int64_t framesIn = 0, framesMade = 0, framesDue = 0, padFrames = 0;
    std::vector<float> fileBuffer; // decoded frames in the file's own layout

    SampleRing ring; // device frames, interleaved stereo

    // Guards onEnded only; never held during a read, so Stop can always take it at once.
    std::mutex endMutex;
    std::function<void()> onEnded; // called on the reader thread, once per start

    SDL_sem* wake = nullptr;           // the reader's alarm: started, ended, or let go
    std::atomic<bool> feeding{false};  // started: the reader keeps the ring filled
    std::atomic<bool> released{false}; // the voice is gone; the reader ends
    bool readerRunning = false;        // UI thread only
    std::atomic<bool> drained{false};  // every frame of the file is in the ring
    std::atomic<bool> paused{false};   // the callback skips the voice
    std::atomic<bool> ended{false};    // the callback handed the last frame to the device
    std::atomic<bool> endReported{false};
    std::atomic<int64_t> framesOut{0};  // device frames handed to the device since the start
    std::atomic<int64_t> startFrame{0}; // file frame the current start or seek began at
    // The voice that begins at the sample after this one's last, in the same device buffer.
    // Set and taken only under the mixing lock of its output's stream.
    std::shared_ptr<VoiceCore> follower;

    // Produces up to maxFrames device frames into dst; 0 once the file is over. decodeMutex held.
    size_t Produce(float* dst, size_t maxFrames);
    // The decoder and the converter have given everything.
    bool Exhausted() const;
    // Tops up the ring by at most maxFrames. decodeMutex held.
    void Fill(size_t maxFrames);
    // Seeks the decoder to a file frame and forgets what was converted. decodeMutex held.
    void Rewind(int64_t frame);
    // Calls onEnded once when the callback has handed out the last frame of the current start.
    // The one place a voice's end is reported; on the reader thread.
    void ReportEnd();
};

// Test hook: called before every read a reader thread makes (not the reads of Open, Start or
// Seek on the caller's thread), with the file's path. A hook that blocks stalls that voice only.
void SetBackgroundReadHook(std::function<void(const QString& path)> hook);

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

    int LengthMs() const;
    // Where playback stands: the start position plus the frames handed to the device.
    int PositionMs() const;

    // Plays from ms (clamped to the file) on the given output. onEnded runs on the voice's reader
    // thread once the last frame has gone to the device, unless the voice was stopped or
    // restarted before.
    void Start(int ms, std::function<void()> onEnded, AudioOutput output = AudioOutput::Programme);
    // Primes this voice and has the engine begin it at the sample after previous's last one,
    // inside the same device buffer, on previous's output. When previous has already played out,
    // it begins at once.
    void StartAfter(const Voice& previous, std::function<void()> onEnded);
    void SetPaused(bool on);
    // Jumps while started; nothing otherwise. The ring is swapped at once, without silence.
    void Seek(int ms);
    // Returns at once, also while the reader is in a read.
    void Stop();
    bool Started() const;

private:
    explicit Voice(std::shared_ptr<VoiceCore> core);
    int64_t FrameAt(int ms) const;
    void StartReader();
    // Rewinds to ms, primes the ring and arms onEnded; the voice is not attached yet.
    void Prime(int ms, std::function<void()> onEnded);
    std::shared_ptr<VoiceCore> core_;
    bool attached_ = false;
    AudioOutput output_ = AudioOutput::Programme;
};
