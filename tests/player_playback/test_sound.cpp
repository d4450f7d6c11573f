// What a file gets on air from its analysis: cue points, segue, and the dead-air alarm.
#include "analysiscache.h"
#include "audioengine.h"
#include "audiofixtures.h"
#include "deck.h"
#include "mp3control.h"
#include "playerfixture.h"
#include "playplan.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QListWidget>
#include <QMap>
#include <QTest>
#include <cmath>

// A padded file, once analysed, plays from its first sound to its last: the position never
// shows the leading or the trailing silence.
TEST_F(PlayerTest, CuePointsTrimThePaddingOnAir) {
    const QString padded =
        MakeToneWav(audio, "padded.wav", {{0.4, -INFINITY}, {0.6, -20}, {0.4, -INFINITY}}, 44100);
    w->AnalyseEntries({padded});
    FileAnalysis figures;
    ASSERT_TRUE(WaitUntil([&] { return w->SoundCache->Lookup(padded, &figures); }));
    ASSERT_EQ(figures.CueInMs, 400);
    SetList(0, {padded});
    int first = -1, last = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w->deck->Wave1->WaveState() != 1)
            return;
        const int position = w->deck->Wave1->WavePosition();
        if (first < 0)
            first = position;
        last = std::max(last, position);
    });
    watch.start(5);
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_GE(first, 400);
    EXPECT_LE(last, 1000);
    EXPECT_GT(last, 800);
}

// A silent file on air raises the alarm once the set time has passed: the status bar says so
// and ERROR.LOG has the entry; with Skip on silence the run goes on with the next file before
// the silent one ends.
TEST_F(PlayerTest, DeadAirIsReportedAndSkipped) {
    WriteINI(w->IniFile, "Sound", "Silence Time", "1");
    w->ApplySoundSettings();
    const QString silent = MakeToneWav(audio, "silent.wav", {{2, -INFINITY}}, 44100);
    const QString next = Wav("next.wav", 0.3);
    {
        SetList(0, {silent, next});
        Observer obs(w.get(), w->lstAutoCart, w->lstAutoCartNoPath);
        PressKey(Qt::Key_F5);
        WaitIdle();
        EXPECT_EQ(obs.statuses(), QStringList({"Playing: " + silent,
                                               "Dead air: no sound on the programme output for 1 s",
                                               "Playing: " + next, "Ready."}));
        const QStringList errors = LogLines(ErrorLogPath());
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(
            errors.first().startsWith("Dead air: the programme output has been below -50 dBFS"))
            << errors.first().toStdString();
    }

    WriteINI(w->IniFile, "Sound", "Skip On Silence", "1");
    w->ApplySoundSettings();
    const QString longer = MakeToneWav(audio, "longer.wav", {{4, -INFINITY}}, 44100);
    SetList(0, {longer, next});
    int furthest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w->deck->Wave1->WaveState() == 1 && w->deck->Wave1->WaveFileName() == longer)
            furthest = std::max(furthest, w->deck->Wave1->WavePosition());
    });
    watch.start(5);
    Observer obs(w.get(), w->lstAutoCart, w->lstAutoCartNoPath);
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(obs.statuses().contains("Playing: " + next));
    EXPECT_GT(furthest, 900);
    EXPECT_LT(furthest, 3000);
}

// A segue on air: the next file begins at the playing one's segue point and the playing one ends
// the overlap later; Pause during the overlap holds both and Resume lets both go on; Skip and
// Stop silence both. Also when the next file is on the other control (WAV to MP3).
TEST_F(PlayerTest, SegueOverlapsTheNextFileAndTransportReachesBoth) {
    enum class Act { None, Pause, Skip, Stop };
    struct Case {
        const char* what;
        bool mp3;
        Act act;
    } cases[] = {
        {"WAV to WAV", false, Act::None},
        {"WAV to MP3", true, Act::None},
        {"pause, WAV to WAV", false, Act::Pause},
        {"pause, WAV to MP3", true, Act::Pause},
        {"skip", false, Act::Skip},
        {"stop, WAV to MP3", true, Act::Stop},
    };
    AudioEngine& engine = AudioEngine::Instance();
    const auto frames = [&engine](int ms) { return std::llround(ms * engine.SampleRate() / 1e3); };
    const QString a = Wav("segue_a.wav", 0.8);
    const QString bw = Wav("segue_b.wav", 0.8), bm = Mp3("segue_b.mp3", 0.8);
    // Both count as long files; the first has its segue point at 400 ms, with 300 ms of overlap.
    w->deck->PlanFor = [&a](const QString& path) {
        PlayPlan plan;
        plan.LengthMs = 20000;
        if (path == a) {
            plan.SegueMs = 400;
            plan.SegueOverlapMs = 300;
        }
        return plan;
    };
    const auto silentFor = [&engine](int ms) {
        QTest::qWait(50);
        engine.TakeOutputPeak(AudioOutput::Programme);
        QTest::qWait(ms);
        return engine.TakeOutputPeak(AudioOutput::Programme) == 0.0f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMap<quint64, qint64> began, ended;
        std::function<void()> onNext;
        QObject context;
        auto onBegan = [&](quint64 start, qint64 frame) {
            began[start] = frame;
            if (began.size() == 2 && onNext)
                std::exchange(onNext, {})();
        };
        auto onEnded = [&](quint64 start, qint64 frame) { ended[start] = frame; };
        QObject::connect(w->deck->Wave1, &WaveControl::Began, &context, onBegan);
        QObject::connect(w->deck->Wave1, &WaveControl::Ended, &context, onEnded);
        QObject::connect(w->deck->MP3Player1, &Mp3Control::Began, &context, onBegan);
        QObject::connect(w->deck->MP3Player1, &Mp3Control::Ended, &context, onEnded);
        bool held = true, cut = true;
        onNext = [&] {
            if (c.act == Act::Pause) {
                w->deck->Pause();
                held = silentFor(200);
                w->deck->Pause();
            } else if (c.act == Act::Skip) {
                w->deck->Skip();
                cut = silentFor(200);
            } else if (c.act == Act::Stop) {
                w->deck->Stop();
                cut = silentFor(200);
            }
        };
        SetList(0, {a, c.mp3 ? bm : bw});
        PressKey(Qt::Key_F5);
        WaitIdle();
        ASSERT_EQ(began.size(), 2);
        const qint64 first = began.firstKey(), second = began.lastKey();
        EXPECT_EQ(began[second] - began[first], frames(400));
        switch (c.act) {
        case Act::None:
            ASSERT_TRUE(ended.contains(first));
            EXPECT_EQ(ended[first] - began[first], frames(700));
            break;
        case Act::Pause:
            EXPECT_TRUE(held) << "a file sounded on while paused";
            // Resumed, the first file's end plays out to its cut and is told.
            EXPECT_TRUE(WaitUntil([&] { return ended.contains(first); }));
            EXPECT_TRUE(ended.contains(second));
            break;
        case Act::Skip:
        case Act::Stop:
            EXPECT_TRUE(cut) << "a file sounded on after it was silenced";
            EXPECT_FALSE(ended.contains(first));
            break;
        }
    }
}

// With segue on, a list's time on air counts each file that segues to its segue point; the
// list's last file counts to its last sound.
TEST_F(PlayerTest, ListTimeCountsToTheSeguePoints) {
    const QString song = MakeToneWav(audio, "fades.wav", {{8, -20}, {4, -40}}, 44100);
    const QString last = MakeToneWav(audio, "fades_too.wav", {{8, -20}, {4, -40}}, 44100);
    w->AnalyseEntries({song, last});
    FileAnalysis figures;
    ASSERT_TRUE(WaitUntil([&] {
        return w->SoundCache->Lookup(last, &figures) && w->SoundCache->Lookup(song, &figures);
    }));
    EXPECT_NEAR(figures.SegueMs, 8000, 500); // where the ending has fallen 10 LU
    const qint64 plain = w->CueTrimMs({song, last});
    WriteINI(w->IniFile, "Sound", "Segue", "1");
    w->ApplySoundSettings();
    EXPECT_EQ(w->CueTrimMs({song, last}) - plain, figures.CueOutMs - figures.SegueMs);
}
