#pragma once
// The process-wide audio engine. Three outputs: Programme (the AutoCart list), Carts and Preview
// (previews in the list editor and the editor). Each output is the system default or a device
// named as SDL lists it; outputs that name the same device share one stream, where their voices
// are mixed. An output whose device cannot be opened, or is lost, plays on in real time in
// silence (a pacing thread of our own stands in for the device), the engine says so, and tries
// the real device again every few seconds; voices go on at their position when it comes back.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

class SampleRing;
struct VoiceCore;

enum class AudioOutput { Programme, Carts, Preview };
constexpr int AudioOutputCount = 3;

// "Programme", "Carts", "Preview": also the keys of the [Audio] settings section.
QString AudioOutputName(AudioOutput output);

class AudioEngine : public QObject {
    Q_OBJECT
public:
    static AudioEngine& Instance();

    // Output devices as SDL lists them (empty when the audio driver could not be started).
    QStringList DeviceNames() const;
    // Chooses the device of an output (empty: the system default). Playing voices of the output
    // move to the new device.
    void SetOutputDevice(AudioOutput output, const QString& device);
    QString OutputDevice(AudioOutput output) const;

    // True while the output plays in silence; the reason says why.
    bool OutputSilent(AudioOutput output) const;
    // True while any output is silent or not on its chosen device.
    bool SilentFallback() const;
    QString FallbackReason() const;
    // One line for a status bar while something is wrong with an output; empty when all is well.
    QString ProblemText() const;
    // The trouble as it stands now, one message per output stream in trouble, worded as
    // OutputTrouble words it; empty when all is well. A window that connects after the engine
    // started asks for it, so a device missing at start is told as one lost later.
    QStringList CurrentTrouble() const;
    QString DriverName() const;
    // Frames a second of every stream; each voice is converted to it (stereo, 32-bit float).
    int SampleRate() const;

    // Frames the output's stream has mixed since the engine started (its device clock, going on
    // in silence while the device is missing). VoiceEvent frames are on this clock.
    int64_t OutputFrames(AudioOutput output) const;
    // For meters, from any thread: the highest absolute sample of the output's mix since the last
    // call, and a ring of its mixed samples (interleaved stereo at SampleRate()) that one consumer
    // may read; buffers that find it full are dropped.
    float TakeOutputPeak(AudioOutput output);
    SampleRing& OutputTap(AudioOutput output);

    // Where the engine records what it did (driver, devices, rate, buffer, fallbacks, reopenings),
    // with times. Lines from before the file is set are written to it when it is.
    void SetDiagnosticsFile(const QString& path);
    QString DiagnosticsFile() const;

    // Test hooks. A refused device fails to open as a missing one does; a simulated loss is seen
    // as a device gone; the capture gets every stream's mixed output on the mixing thread.
    void SetRefuseDevicesForTest(bool refuse);
    void SimulateDeviceLossForTest(AudioOutput output);
    void SetRetryIntervalForTest(int ms);
    // The longest time one buffer's mixing took, in microseconds, and the buffers mixed, since
    // the engine started (for the benchmark).
    void MixTimes(int64_t* maxMicroseconds, int64_t* buffers) const;
    using CaptureFn = void (*)(AudioOutput output, const float* samples, size_t count);
    void SetCaptureForTest(CaptureFn capture);

signals:
    // An output could not be opened or was lost and plays in silence, or a chosen device is
    // missing and its default plays instead. Raised on the UI thread for each new trouble.
    void OutputTrouble(const QString& message);
    // An output is back on its device.
    void OutputRestored(const QString& message);
    // ProblemText changed.
    void HealthChanged();
    // Raised once per process, when an output first had to play in silence.
    void FellBackToSilence(const QString& reason);

private:
    friend class Voice;
    struct Impl;
    struct Stream;

    AudioEngine();
    ~AudioEngine() override;
    void Shutdown();
    static void ShutdownInstance(); // at the end of the application object

    void CheckDevices();
    void RetryDevices();

    // The voice is mixed into the output's stream until Detach. Commands to the mixing thread;
    // they return at once.
    void Attach(const std::shared_ptr<VoiceCore>& voice, AudioOutput output);
    // The voice is mixed from the sample after previous's last one, in the same buffer; when
    // previous is not playing on that output (stopped or already over), it is mixed at once.
    // A segue (followAt >= 0) has it begin where previous's play position (device frames into
    // previous's file) reaches followAt instead, previous going on under it until cutAt.
    void AttachAfter(const std::shared_ptr<VoiceCore>& previous,
                     const std::shared_ptr<VoiceCore>& voice, AudioOutput output,
                     int64_t followAt = -1, int64_t cutAt = -1);
    void Detach(const std::shared_ptr<VoiceCore>& voice, AudioOutput output);
    bool HasDevice() const;

    std::unique_ptr<Impl> d_;
};
