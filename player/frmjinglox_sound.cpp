// Loudness, cue points and the silence alarm of the player: what each file gets on air, the
// programme output's level meter, and dead air.
#include "analysiscache.h"
#include "analysisqueue.h"
#include "audioengine.h"
#include "clock.h"
#include "deck.h"
#include "frmjinglox.h"
#include "frmmonitor.h"
#include "global.h"
#include "lengths.h"
#include "levelmeter.h"
#include "momentarymeter.h"
#include "msgbox.h"
#include "playeroutput.h"
#include "playlog.h"
#include "samplering.h"
#include "silencealarm.h"
#include "statusbar.h"

#include <QTimer>
#include <cmath>
#include <vector>

namespace {
// Ten ticks a second: the meters refresh, and a change in dead air is noticed, at this pace.
constexpr int LevelIntervalMs = 100;
} // namespace

void frmJinglox::CreateSoundControls() {
    mtrProgramme = new LevelMeter(StatusBar1);
    mtrProgramme->setFixedSize(mtrProgramme->sizeHint());
    StatusBar1->addPermanentWidget(mtrProgramme);
    tmrLevels = new QTimer(this);
    tmrLevels->setInterval(LevelIntervalMs);
    connect(tmrLevels, &QTimer::timeout, this, [this] { tmrLevels_Timer(); });
    tmrLevels->start();
}

void frmJinglox::ApplySoundSettings() {
    Sound = ReadSoundSettings(IniFile);
    // An alarm still raised is ended here, since the object that would report its clearing is
    // about to be replaced. The end is logged and shown like any other.
    if (DeadAir && DeadAir->IsRaised())
        DeadAirChanged(false);
    DeadAir = std::make_unique<SilenceAlarm>(Sound.SilenceThresholdDbfs, Sound.SilenceSeconds);
}

void frmJinglox::tmrLevels_Timer() {
    AudioEngine& engine = AudioEngine::Instance();
    const float peak = engine.TakeOutputPeak(AudioOutput::Programme);
    // Full scale, a peak of 1.0, gives 0 dBFS and 0.5 gives about -6. Silence has no logarithm and
    // becomes minus infinity, which is below any finite threshold.
    ProgrammePeakDbfs = peak > 0 ? 20 * std::log10(double(peak)) : -INFINITY;

    // Every sample the tap holds goes through the loudness meter, so that its 400 ms window is
    // the output's own.
    const int rate = engine.SampleRate();
    // A meter is built for one sample rate, so a changed rate starts a new one and drops what the
    // old had gathered.
    if (!ProgrammeLoudness || ProgrammeLoudness->Rate() != rate)
        ProgrammeLoudness = std::make_unique<MomentaryMeter>(rate);
    // The buffer holds 8192 floats, and the meter is told half of what was read: a full read
    // counts as 4096 two-channel frames. Reading goes on until the tap gives nothing more.
    std::vector<float> samples(8192);
    SampleRing& tap = engine.OutputTap(AudioOutput::Programme);
    for (size_t got; (got = tap.Read(samples.data(), samples.size())) > 0;)
        ProgrammeLoudness->Add(samples.data(), got / 2);

    mtrProgramme->SetLevels(ProgrammePeakDbfs, ProgrammeLoudness->LoudnessLufs());
    if (Monitor)
        Monitor->ShowLevels(ProgrammePeakDbfs, ProgrammeLoudness->LoudnessLufs());

    // Dead air: the AutoCart list plays (not paused), and nothing comes out.
    const bool playing =
        deck->PlayingList == "autocart" && OnAirNow().state == OnAir::State::Playing;
    // The timer starts with the controls, before the settings have made an alarm; until then only
    // the meters work.
    if (!DeadAir)
        return;
    // The alarm is fed on every tick, also while paused or stopped, with the flag telling it so.
    // It answers with changes, so the notices below are written once per change and not ten times
    // a second.
    switch (DeadAir->Feed(ProgrammePeakDbfs, Now().toMSecsSinceEpoch(), playing)) {
    case SilenceAlarm::Change::Raised:
        DeadAirChanged(true);
        break;
    case SilenceAlarm::Change::Cleared:
        DeadAirChanged(false);
        break;
    case SilenceAlarm::Change::None:
        break;
    }
}

// The error log gets dead air whether or not logging is on; the audio notices follow the logging
// option. The skip comes last, after the alarm has been shown and logged, and only when it is
// raised.
void frmJinglox::DeadAirChanged(bool on) {
    const QString seconds = QString::number(Sound.SilenceSeconds, 'g', 4);
    if (on) {
        ShowStatus("Dead air: no sound on the programme output for " + seconds + " s");
        WriteErrorLogMessage(LogDir, "Dead air: the programme output has been below " +
                                         QString::number(Sound.SilenceThresholdDbfs, 'g', 4) +
                                         " dBFS for " + seconds + " s while on air");
        if (deck->LoggingOn)
            WriteAudioNotice(LogDir, "DEAD AIR");
    } else if (deck->LoggingOn) {
        WriteAudioNotice(LogDir, "SOUND BACK");
    }
    OnAirChanged();
    if (on && Sound.SkipOnSilence)
        cmdSkip_Click();
}

// The cache is made before the queue, which keeps working with a plain pointer to it. An empty
// list requests nothing and just makes sure that both exist.
void frmJinglox::AnalyseEntries(const QStringList& paths, bool soon) {
    if (!SoundQueue) {
        SoundCache = std::make_unique<AnalysisCache>();
        SoundQueue = std::make_unique<AnalysisQueue>(SoundCache.get());
    }
    for (const QString& path : paths)
        SoundQueue->Request(path, soon);
}

PlayPlan frmJinglox::PlanFor(const QString& path) {
    return PlanFor(path, AnalysisCache::StampOf(path));
}

PlayPlan frmJinglox::PlanFor(const QString& path, const FileStamp& stamp) {
    AnalyseEntries({}); // the cache is read the first time it is asked
    FileAnalysis figures;
    if (!SoundCache->Lookup(path, stamp, &figures)) {
        // Plays as it is this time; measured for the next.
        AnalyseEntries({path}, true);
        return {};
    }
    // The prefix matches "cart1" to "cart3" but not "autocart", so the same file can get a
    // different plan depending on the list playing at the time of the call.
    return PlanPlay(&figures, Sound, deck->PlayingList.startsWith("cart"));
}

qint64 frmJinglox::PlayingLengthMs(const QString& path) {
    // The operator heard about a damaged file when the list was loaded.
    const QuietMsgBoxes quiet;
    // Seconds become whole milliseconds: 12.3456 s counts as 12346.
    return PlayedLengthMs(PlanFor(path), std::llround(GetFileLength(path) * 1000));
}

int frmJinglox::PlayingEndMs() const {
    return deck->PlayingEndMs();
}

QString frmJinglox::LoudnessTextFor(const QString& path, bool carts) {
    AnalyseEntries({}); // the queue and the cache exist from here on
    FileAnalysis figures;
    if (!SoundCache->Lookup(path, &figures)) {
        AnalyseEntries({path}, true);
        // The queue is asked as a whole: the text appears while anything is pending, not just this
        // file.
        return SoundQueue->Pending() > 0 ? QString("analysing") : QString();
    }
    return LoudnessText(figures, carts ? Sound.CartsTargetLufs : Sound.ProgrammeTargetLufs,
                        Sound.TruePeakCeilingDbtp, Sound.Loudness);
}

qint64 frmJinglox::OnAirTotalMs(const QStringList& paths) {
    return RoundHalfEven(ListTotalTime(paths, int(paths.size()))) - CueTrimMs(paths);
}

qint64 frmJinglox::CueTrimMs(const QStringList& paths) {
    QList<FileStamp> stamps;
    for (const QString& path : paths)
        stamps << AnalysisCache::StampOf(path);
    return CueTrimMs(paths, stamps);
}

// Returns the milliseconds by which the list plays shorter than its files' full lengths. A
// measured file of 180000 ms that plays 176500 adds 3500; an unmeasured one adds nothing in the
// first loop. The second loop takes neighbouring pairs, so a list of one file has no segue. Stamps
// match paths by position.
qint64 frmJinglox::CueTrimMs(const QStringList& paths, const QList<FileStamp>& stamps) {
    AnalyseEntries({});
    qint64 trim = 0;
    FileAnalysis figures;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (SoundCache->Lookup(paths[i], stamps.value(i), &figures)) {
            const PlayPlan plan = PlanPlay(&figures, Sound, false);
            trim += figures.LengthMs - PlayedLengthMs(plan, figures.LengthMs);
        }
    // A file that segues into the next counts to its segue point.
    for (qsizetype i = 0; i + 1 < paths.size(); ++i)
        trim += SegueSoonerMs(PlanFor(paths[i], stamps.value(i)),
                              PlanFor(paths[i + 1], stamps.value(i + 1)));
    return trim;
}
