// What a file gets on air from its analysis: cue points, and the dead-air alarm.
#include "analysiscache.h"
#include "audiofixtures.h"
#include "global.h"
#include "playerfixture.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QListWidget>
#include <cmath>

// A padded file, once analysed, plays from its first sound to its last: the position never
// shows the leading or the trailing silence.
TEST_F(PlayerTest, CuePointsTrimThePaddingOnAir) {
    const QString padded =
        MakeToneWav(audio, "padded.wav", {{0.4, -INFINITY}, {0.6, -20}, {0.4, -INFINITY}}, 44100);
    const FileAnalysis figures = Measured(padded);
    ASSERT_EQ(figures.CueInMs, 400);
    SetList(0, {padded});
    int first = -1, last = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (DeckOf(w)->Wave1->WaveState() != 1)
            return;
        const int position = DeckOf(w)->Wave1->WavePosition();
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

    // The lists' figures are the times on air: three padded files take 1.8 s, not 4.2 s.
    SetList(1, {padded, padded, padded});
    Ui<QListWidget>(w, "lstCart1")->setCurrentRow(2); // as a click selects it
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(2),
              "File:" + FormatTime(0.6) + "   Subtotal:" + FormatTime(1.8));
}

// A silent file on air raises the alarm once the set time has passed: the status bar says so
// and ERROR.LOG has the entry; with Skip on silence the run goes on with the next file before
// the silent one ends.
TEST_F(PlayerTest, DeadAirIsReportedAndSkipped) {
    WriteINI(w->SettingsFile(), "Sound", "Silence Time", "1");
    w->ApplySoundSettings();
    const QString silent = MakeToneWav(audio, "silent.wav", {{2, -INFINITY}}, 44100);
    const QString next = Wav("next.wav", 0.3);
    {
        SetList(0, {silent, next});
        Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                     Ui<QListWidget>(w, "lstAutoCartNoPath"));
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

    WriteINI(w->SettingsFile(), "Sound", "Skip On Silence", "1");
    w->ApplySoundSettings();
    const QString longer = MakeToneWav(audio, "longer.wav", {{4, -INFINITY}}, 44100);
    SetList(0, {longer, next});
    int furthest = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (DeckOf(w)->Wave1->WaveState() == 1 && DeckOf(w)->Wave1->WaveFileName() == longer)
            furthest = std::max(furthest, DeckOf(w)->Wave1->WavePosition());
    });
    watch.start(5);
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    PressKey(Qt::Key_F5);
    WaitIdle();
    EXPECT_TRUE(obs.statuses().contains("Playing: " + next));
    EXPECT_GT(furthest, 900);
    EXPECT_LT(furthest, 3000);
}
