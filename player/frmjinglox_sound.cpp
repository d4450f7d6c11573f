// Loudness, cue points and the silence alarm of the player.
#include "analysiscache.h"
#include "analysisqueue.h"
#include "frmjinglox.h"

void frmJinglox::ApplySoundSettings() {
    Sound = ReadSoundSettings(IniFile);
}

void frmJinglox::AnalyseEntries(const QStringList& paths, bool soon) {
    if (!SoundQueue) {
        SoundCache = std::make_unique<AnalysisCache>();
        SoundQueue = std::make_unique<AnalysisQueue>(SoundCache.get());
    }
    for (const QString& path : paths)
        SoundQueue->Request(path, soon);
}
