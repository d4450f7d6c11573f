#pragma once
// One audio output per process: the device is opened once and every playing voice is mixed into
// it. Falls back to SDL's dummy driver (real time, silent) when no device can be opened.
#include <QObject>
#include <QString>
#include <memory>

struct VoiceCore;

class AudioEngine : public QObject {
    Q_OBJECT
public:
    static AudioEngine& Instance();

    // True when playback goes to the silent fallback driver; reason says why.
    bool SilentFallback() const;
    QString FallbackReason() const;
    QString DriverName() const;
    // Frames a second of the device; every voice is converted to it (stereo, 32-bit float).
    int SampleRate() const;

signals:
    // Raised once, on the UI thread, when the engine had to fall back to the silent driver.
    void FellBackToSilence(const QString& reason);

private:
    friend class Voice;
    struct Impl;

    AudioEngine();
    ~AudioEngine() override;
    void OpenDevice();
    bool OpenWith(const char* driver, int rate, int allowedChanges);
    void FallBack(const QString& reason);
    void CheckDevice();
    void Shutdown();
    static void ShutdownInstance(); // at the end of the application object

    // The voice is mixed into the device and kept filled by the decoding thread until Detach.
    void Attach(const std::shared_ptr<VoiceCore>& voice);
    // The voice is fed at once and mixed from the sample after previous's last one; when
    // previous is not playing (stopped or already over), it is mixed at once.
    void AttachAfter(const std::shared_ptr<VoiceCore>& previous,
                     const std::shared_ptr<VoiceCore>& voice);
    void Detach(const VoiceCore* voice);
    bool HasDevice() const;
    // Holds the device callback off while a voice's ring is swapped.
    void LockMixer();
    void UnlockMixer();

    std::unique_ptr<Impl> d_;
};
