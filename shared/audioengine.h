#pragma once
// One audio output per process: the device is opened once and every playing voice is mixed into
// it. Falls back to SDL's dummy driver (real time, silent) when no device can be opened.
#include <QObject>
#include <QString>

class AudioEngine : public QObject {
    Q_OBJECT
public:
    static AudioEngine& Instance();

    // True when playback goes to the silent fallback driver; reason says why.
    bool SilentFallback() const;
    QString FallbackReason() const;
    QString DriverName() const;

signals:
    // Raised once, on the UI thread, when the engine had to fall back to the silent driver.
    void FellBackToSilence(const QString& reason);

private:
    AudioEngine();
};
