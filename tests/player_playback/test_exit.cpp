// Ending the program while the programme is on air.
#include "playerfixture.h"

#include "clock.h"
#include "msgbox.h"
#include "wavecontrol.h"

#include <QAction>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

// Closing the window, File > Exit or Ctrl+Q during a run asks first; No (the default button) keeps
// the programme playing, Yes stops it and closes the day log before the program ends.
TEST_F(PlayerTest, ExitOnAirAsksFirstAndClosesTheDayLog) {
    const QString question = "Jinglox is on air. Stop playback and exit?";
    const int style = vbYesNo | vbQuestion | vbDefaultButton2;
    DeckOf(w)->LoggingOn = true;
    SetList(0, {Wav("long.wav", 3.0)});
    bool playedOnAfterNo = false;
    Observer obs(w.get(), Ui<QListWidget>(w, "lstAutoCart"),
                 Ui<QListWidget>(w, "lstAutoCartNoPath"));
    obs.when([&] { return DeckOf(w)->Wave1->WaveState() == 1; },
             [&] {
                 unexpectedBoxes.expect(question, vbNo, QString(), style)
                     .expect(question, vbNo, QString(), style)
                     .expect(question, vbNo, QString(), style);
                 w->close();
                 Ui<QAction>(w, "mnuFileExit")->trigger();
                 QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
                 playedOnAfterNo = !exited && DeckOf(w)->Wave1->WaveState() == 1;
                 unexpectedBoxes.expect(question, vbYes, QString(), style);
                 w->close();
             });
    PressKey(Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] { return obs.done() && exited; }, 15000));
    EXPECT_TRUE(obs.done());
    EXPECT_TRUE(playedOnAfterNo);
    EXPECT_TRUE(exited);
    const QStringList log = LogLines(DayLogPath(Now().date()));
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log[log.size() - 2].startsWith("[AutoCart Ended at "))
        << log.join("|").toStdString();
    EXPECT_EQ(CountLines(DayLogPath(Now().date()), "[AutoCart Ended"), 1);
}
