// The loudness of the files the editor lists, and the gain the player will give them: measured
// in the background while the operator works, shown in the status bar for the selected file.
#include "analysiscache.h"
#include "analysisqueue.h"
#include "appdir.h"
#include "frmmain.h"
#include "global.h"
#include "soundsettings.h"
#include "statusbar.h"

#include <QListWidget>

void frmMain::StartSoundAnalysis() {
    soundCache_ = std::make_unique<AnalysisCache>();
    soundQueue_ = std::make_unique<AnalysisQueue>(soundCache_.get());
    connect(
        soundQueue_.get(), &AnalysisQueue::Ready, this,
        [this](const QString& path, const FileAnalysis& figures) { SoundReady(path, figures); });
}

void frmMain::AnalyseListedFiles() {
    if (!soundQueue_)
        StartSoundAnalysis();
    for (int i = 0; i < File1->count(); ++i)
        soundQueue_->Request(JoinPath(Path, File1->item(i)->text()));
}

QString frmMain::SoundText(const QString& path, bool inGroup) {
    if (!soundQueue_)
        StartSoundAnalysis();
    soundShownFor_ = path;
    soundShownInGroup_ = inGroup;
    FileAnalysis figures;
    if (!soundCache_->Lookup(path, &figures)) {
        soundQueue_->Request(path, true);
        return soundQueue_->Pending() > 0 ? QString("analysing") : QString();
    }
    // The player's settings decide the gain: the AutoCart list plays on the programme output.
    const SoundSettings sound = ReadSoundSettings(JoinPath(SettingsDir(), "Jinglox.ini"));
    return LoudnessText(figures, sound.ProgrammeTargetLufs, sound.TruePeakCeilingDbtp,
                        sound.Loudness);
}

void frmMain::SoundReady(const QString& path, const FileAnalysis&) {
    // The status bar says "analysing" for this file until now.
    if (path != soundShownFor_)
        return;
    if (soundShownInGroup_)
        lstGroup_Click();
    else
        File1_Click();
}
