// The preview player: the file selected in the file list plays while the operator goes on
// working; nothing waits for it.
#include "frmmain.h"

#include "global.h"
#include "mp3control.h"
#include "msgbox.h"
#include "wavecontrol.h"

#include <QListWidget>
#include <QPushButton>

void frmMain::cmdPlayWAV_Click() {
    const QString path = SelectedFilePath();
    if (path.isEmpty())
        return;
    Wave1->setWaveCommand(4);
    MP3Player1->Mp3Close();

    PlaybackError error;
    const QString kind = AudioKind(path);
    if (kind == "MP3") {
        error = MP3Player1->Mp3Open(path);
        if (!error) {
            if (MP3Player1->Mp3Paused())
                MP3Player1->Mp3Resume();
            else if (!MP3Player1->Mp3Playing())
                MP3Player1->Mp3Play();
        }
    } else if (!kind.isEmpty()) { // WAV, FLAC, Ogg Vorbis, Opus: the WAV control decodes them all
        error = Wave1->setWaveFileName(path);
        if (!error)
            Wave1->setWaveCommand(Wave1->WaveState() == 2 ? 3 : 1);
    }
    if (error) {
        MsgBox("Error opening " + FilePart(path) + "." + NewLine + NumText(error.Number) + " - " +
                   error.Description,
               vbOKOnly, EditorTitle);
        // A file deleted meanwhile drops out of the list.
        File1_Refresh();
    }
}

void frmMain::cmdPause_Click() {
    if (Wave1->WaveState() == 1) {
        Wave1->setWaveCommand(2);
        cmdPause->setText("Res&ume");
    } else if (Wave1->WaveState() == 2) {
        Wave1->setWaveCommand(3);
        cmdPause->setText("Pa&use");
    } else if (cmdPause->text() == "Pa&use") {
        // The MP3 control's state is kept by the caption.
        MP3Player1->Mp3Pause();
        cmdPause->setText("Res&ume");
    } else {
        MP3Player1->Mp3Resume();
        cmdPause->setText("Pa&use");
    }
}

void frmMain::cmdStop_Click() {
    Wave1->setWaveCommand(4);
    MP3Player1->Mp3Close();
}

void frmMain::Wave1_WaveDone() {
    Wave1->setWaveCommand(4);
}
