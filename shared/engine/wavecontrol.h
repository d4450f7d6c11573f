#pragma once
// The WAV playback control: one voice of the process-wide audio engine, driven by the members the
// windows use. States: 1 playing, 2 paused, 4 stopped (whenever nothing plays or is paused).
#include "audioengine.h"
#include "playbackerror.h"
#include <QObject>
#include <QString>
#include <memory>

class Voice;
struct VoiceEvent;

class WaveControl : public QObject {
    Q_OBJECT
public:
    explicit WaveControl(QObject* parent = nullptr);
    ~WaveControl() override;

    // Loads path (stopping what was loaded); an empty text releases the file. A file that cannot
    // be played returns the error and leaves the control stopped with no file.
    PlaybackError setWaveFileName(const QString& path);
    // Loads a voice opened elsewhere (off the window's thread) for path, as setWaveFileName does.
    void setWaveVoice(std::unique_ptr<Voice> voice, const QString& path);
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
    // With segueAtMs >= 0 the hand-over is a segue (see Voice::SegueAfter): the file begins
    // where previous reaches segueAtMs, and previous plays on under it for at most overlapMs.
    PlaybackError QueueAfter(const QString& path, const Voice* previous, int fromMs = 0,
                             int segueAtMs = -1, int overlapMs = 0);
    // The same with a voice opened elsewhere for path.
    void QueueAfter(std::unique_ptr<Voice> voice, const QString& path, const Voice* previous,
                    int fromMs = 0, int segueAtMs = -1, int overlapMs = 0);
    void TakeQueued();
    void DropQueued();
    // The voice that plays or is paused; null otherwise.
    const Voice* PlayingVoice() const;
    // The end of a file that a segue handed over from, still sounding under the next: the
    // control no longer counts it as loaded (it reads stopped, or plays the next file), but
    // PauseTail, StopTail and every stop of the control still reach it. TakeQueued makes the
    // file before a segue the tail by itself; LetPlayOut does so when the next file is on the
    // other control.
    void LetPlayOut();
    void PauseTail(bool on);
    void StopTail();

    // The linear gain and the end point (ms into the file; negative: its end) of the next start;
    // a file queued takes them when it is queued.
    void setGain(float gain) { gain_ = gain; }
    // Lowers (factor below 1) or restores the playing and the queued file at once, and every
    // file opened later, until set again.
    void setDuck(float factor);
    void setEndPosition(int ms) { endMs_ = ms; }
    // The number of the start that plays or played last, and of the queued file's start: the
    // numbers that Began, Ended and ReadFailed carry.
    quint64 CurrentStart() const { return start_; }
    quint64 QueuedStart() const { return queued_ ? queuedStart_ : 0; }
    // The queued file has begun already: the engine handed over (its Began may be on its way).
    bool QueuedBegan() const;
    // The file of the loaded or the queued start; empty for another.
    QString FileOfStart(quint64 start) const;

signals:
    // The loaded file has played to its end (delivered on the UI thread).
    void WaveDone();
    void StateChanged(int state);

    // Every event of the loaded and the queued file, in the order it happened, on the UI thread.
    // An event of a start that was stopped or started again since is not raised.
    void Began(quint64 start, qint64 deviceFrame);
    void Ended(quint64 start, qint64 deviceFrame);
    // The file could not be read on; it ends where its readable part ends (Ended, WaveDone follow).
    void ReadFailed(quint64 start, const QString& reason);

private:
    void OnEvent(const VoiceEvent& event);
    void SetState(int state);
    void VoiceEnded(quint64 start);
    std::unique_ptr<Voice> OpenVoice(const QString& path, PlaybackError* error);
    // Makes voice this control's: its events come here, and it takes the duck factor.
    std::unique_ptr<Voice> Adopt(std::unique_ptr<Voice> voice);

    std::unique_ptr<Voice> voice_;
    float gain_ = 1.0f;
    float duck_ = 1.0f;
    int endMs_ = -1;
    AudioOutput output_ = AudioOutput::Programme;
    QString fileName_;
    int startPosition_ = 0;
    int state_ = 4;
    // The voice's number of the start that plays, so that the end of an earlier one is not taken.
    quint64 start_ = 0; // the number of the start that plays
    std::unique_ptr<Voice> queued_;
    bool queuedSegue_ = false;
    std::unique_ptr<Voice> tail_;
    QString queuedName_;
    quint64 queuedStart_ = 0;
    int queuedFromMs_ = 0; // where the queued file starts
};
