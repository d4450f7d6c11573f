#pragma once
// The WAV playback control: one voice of the process-wide audio engine, driven by the members the
// windows use. States: 1 playing, 2 paused, 4 stopped (whenever nothing plays or is paused).
#include "audioengine.h"
#include "playbackerror.h"
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Voice;

class WaveControl : public QObject {
    Q_OBJECT
public:
    explicit WaveControl(QObject* parent = nullptr);
    ~WaveControl() override;

    // Loads path (stopping what was loaded); an empty text releases the file. A file that cannot
    // be played returns the error and leaves the control stopped with no file.
    PlaybackError setWaveFileName(const QString& path);
    QString WaveFileName() const;

    // 1 play (from WaveStartPosition, which is then reset to 0), 2 pause, 3 resume, 4 stop.
    void setWaveCommand(int command);
    int WaveState() const;

    int WaveLength() const;   // ms of the loaded file, 0 when none
    int WavePosition() const; // ms, from the frames sent to the device
    void setWaveStartPosition(int ms);
    void setWaveOption(bool on);

    // The output the next start plays on (Programme unless set); a file already playing stays
    // where it started.
    void setOutput(AudioOutput output) { output_ = output; }
    AudioOutput Output() const { return output_; }
    // The hand-over of a run: path is opened and primed now and begins at the sample after the
    // last one of previous (a voice of this control or of another). TakeQueued makes it the
    // loaded, playing file once previous has ended; DropQueued lets it go.
    PlaybackError QueueAfter(const QString& path, const Voice* previous);
    void TakeQueued();
    void DropQueued();
    // The voice that plays or is paused; null otherwise.
    const Voice* PlayingVoice() const;

signals:
    // The loaded file has played to its end (delivered on the UI thread).
    void WaveDone();
    void StateChanged(int state);

private:
    void SetState(int state);
    void VoiceEnded(quint64 start);

    std::function<void()> EndReporter(quint64 start);

    std::unique_ptr<Voice> voice_;
    AudioOutput output_ = AudioOutput::Programme;
    QString fileName_;
    int startPosition_ = 0;
    int state_ = 4;
    // Each start has its number, so that the end of an earlier one is not taken.
    quint64 starts_ = 0;
    quint64 start_ = 0; // the number of the start that plays
    std::unique_ptr<Voice> queued_;
    QString queuedName_;
    quint64 queuedStart_ = 0;
};
