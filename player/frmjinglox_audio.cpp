// The audio outputs of the window: the devices chosen for Programme, Carts and Preview, and what
// the operator is told when an output cannot be opened or is lost (a status bar notice while it
// lasts, a warning that does not hold up the programme, a line in ERROR.LOG, and in the day log
// the files that played in silence).
#include "frmjinglox.h"

#include "audioengine.h"
#include "global.h"
#include "mp3control.h"
#include "msgbox.h"
#include "playlog.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QLabel>

void frmJinglox::ApplyAudioSettings() {
    AudioEngine& engine = AudioEngine::Instance();
    engine.SetDiagnosticsFile(JoinPath(LogDir, "AudioEngine.txt"));
    for (AudioOutput output : {AudioOutput::Programme, AudioOutput::Carts, AudioOutput::Preview})
        engine.SetOutputDevice(output, ReadINI(IniFile, "Audio", AudioOutputName(output), ""));
    // What went wrong before the window could listen (a device missing at start) is told now,
    // as a loss during a run is.
    for (const QString& message : engine.CurrentTrouble())
        AudioEngine_OutputTrouble(message);
    AudioEngine_HealthChanged();
}

void frmJinglox::AudioEngine_OutputTrouble(const QString& message) {
    // Before the settings are read there is no log to write to; it is asked for again then.
    if (LogDir.isEmpty() || AudioTroubleTold.contains(message))
        return;
    AudioTroubleTold << message;
    WriteAudioErrorLog(LogDir, message);
    if (LoggingOn)
        WriteAudioNotice(LogDir, message);
    MsgBoxWithoutWaiting(message, vbExclamation);
}

void frmJinglox::AudioEngine_OutputRestored(const QString& message) {
    AudioTroubleTold.clear();
    if (LoggingOn)
        WriteAudioNotice(LogDir, message);
}

void frmJinglox::AudioEngine_HealthChanged() {
    const AudioEngine& engine = AudioEngine::Instance();
    const QString problem = engine.ProblemText();
    lblAudioHealth->setText(problem);
    lblAudioHealth->setToolTip(problem + "\n" + engine.FallbackReason());
    lblAudioHealth->setVisible(!problem.isEmpty());
    Form_Resize(); // the status panels make room for the notice, or take it back
    SetPlayLogOutputSilent(engine.OutputSilent(AudioOutput::Programme));
}

void frmJinglox::SetOutputForPlayingList() {
    const AudioOutput output =
        PlayingList.startsWith("cart") ? AudioOutput::Carts : AudioOutput::Programme;
    Wave1->setOutput(output);
    MP3Player1->setOutput(output);
}
