#pragma once
// The MP3 playback control: one voice of the process-wide audio engine with the members the
// windows use. Mp3Playing is true from Mp3Play until the end, Mp3Stop or Mp3Close, paused or not.
#include "audioengine.h"
#include "playbackerror.h"
#include <QObject>
#include <QString>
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

signals:
    void StateChanged();

private:
    void VoiceEnded(quint64 start);

    std::unique_ptr<Voice> voice_;
    AudioOutput output_ = AudioOutput::Programme;
    bool playing_ = false;
    bool paused_ = false;
    quint64 start_ = 0; // counts the starts, so that the end of an earlier one is not taken
};
