// Segue on air: the next file of a run begins at the playing one's segue point and both sound
// together for the overlap; the transport reaches both; list times count to the segue points.
#include "analysiscache.h"
#include "audioengine.h"
#include "audiofixtures.h"
#include "deck.h"
#include "mp3control.h"
#include "playerfixture.h"
#include "playplan.h"
#include "settings.h"
#include "wavecontrol.h"

#include <QMap>
#include <QTest>
#include <cmath>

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
    DeckOf(w)->PlanFor = [&a](const QString& path, const FileStamp&) {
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
        QObject::connect(DeckOf(w)->Wave1, &WaveControl::Began, &context, onBegan);
        QObject::connect(DeckOf(w)->Wave1, &WaveControl::Ended, &context, onEnded);
        QObject::connect(DeckOf(w)->MP3Player1, &Mp3Control::Began, &context, onBegan);
        QObject::connect(DeckOf(w)->MP3Player1, &Mp3Control::Ended, &context, onEnded);
        bool held = true, cut = true;
        onNext = [&] {
            if (c.act == Act::Pause) {
                DeckOf(w)->Pause();
                held = silentFor(200);
                DeckOf(w)->Pause();
            } else if (c.act == Act::Skip) {
                DeckOf(w)->Skip();
                cut = silentFor(200);
            } else if (c.act == Act::Stop) {
                DeckOf(w)->Stop();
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
    Measured(last);
    const FileAnalysis figures = Measured(song);
    EXPECT_NEAR(figures.SegueMs, 8000, 500); // where the ending has fallen 10 LU
    const qint64 plain = w->CueTrimMs({song, last});
    WriteINI(w->SettingsFile(), "Sound", "Segue", "1");
    w->ApplySoundSettings();
    EXPECT_EQ(w->CueTrimMs({song, last}) - plain, figures.CueOutMs - figures.SegueMs);
}
