#pragma once
// The MP3 playback control: one voice of the process-wide audio engine with the members the
// windows use. Mp3Playing is true from Mp3Play until the end, Mp3Stop or Mp3Close, paused or not.
#include "audioengine.h"
#include "playbackerror.h"
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Voice;

class Mp3Control : public QObject {
    Q_OBJECT
public:
    explicit Mp3Control(QObject* parent = nullptr);
    ~Mp3Control() override;

    PlaybackError Mp3Open(const QString& path);
    void Mp3Play();
    void Mp3Stop();
    void Mp3Pause();
    void Mp3Resume();
    void Mp3Close();
    void Mp3Seek(int ms);

    int Mp3Length() const;
    int Mp3Position() const;
    bool Mp3Playing() const;
    bool Mp3Paused() const;

    // The output the next start plays on (Programme unless set); a file already playing stays
    // where it started.
    void setOutput(AudioOutput output) { output_ = output; }
    AudioOutput Output() const { return output_; }
    // The hand-over of a run, as WaveControl's.
    PlaybackError QueueAfter(const QString& path, const Voice* previous);
    void TakeQueued();
    void DropQueued();
    const Voice* PlayingVoice() const;

signals:
    void StateChanged();
    // The file played to its end (not on Mp3Stop or Mp3Close).
    void Mp3Done();

private:
    void VoiceEnded(quint64 start);

    std::function<void()> EndReporter(quint64 start);

    std::unique_ptr<Voice> voice_;
    AudioOutput output_ = AudioOutput::Programme;
    bool playing_ = false;
    bool paused_ = false;
    // Each start has its number, so that the end of an earlier one is not taken.
    quint64 starts_ = 0;
    quint64 start_ = 0;
    std::unique_ptr<Voice> queued_;
    quint64 queuedStart_ = 0;
};
