// Without a usable audio driver the player plays on in real time and in silence, tells the
// operator (a warning that does not wait, the status bar, ERROR.LOG, the day log) and picks the
// driver up once it works. The engine is one per process, so the case runs in a child process of
// this program.
#include "audioengine.h"
#include "audiofixtures.h"
#include "frmjinglox.h"
#include "msgbox.h"
#include "playerwindow.h"
#include "playlog.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(AudioFallback, NoDriverIsToldAndRetried) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "nosuchdriver");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=AudioFallbackChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Run only as the child of the case above.
TEST(AudioFallbackChild, DISABLED_PlayerTellsOfSilenceAndRecovers) {
    const QString home = FreshHome();
    WriteBytes(QDir(home).filePath("Jinglox.ini"), "[Options]\r\nLogging=1\r\n");
    QStringList boxes;
    SetMsgBoxHandler([&boxes](const QString& text, int style, const QString&) {
        EXPECT_EQ(style & 0x70, int(vbExclamation));
        boxes << text;
        return int(vbOK);
    });
    // The engine starts, and sends its report, while the splash screen processes events, before
    // the window listens: the window asks for the trouble once it knows where its logs are.
    AudioEngine& engine = AudioEngine::Instance();
    QSignalSpy fell(&engine, &AudioEngine::FellBackToSilence);
    QCoreApplication::processEvents();
    frmJinglox w;
    w.Form_Load(false);

    // Told at once, with the driver's reason, and recorded.
    ASSERT_TRUE(WaitUntil([&] { return boxes.size() == 1; }));
    EXPECT_TRUE(boxes[0].contains("could not be opened")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("nosuchdriver")) << boxes[0].toStdString();
    EXPECT_TRUE(engine.OutputSilent(AudioOutput::Programme));
    EXPECT_FALSE(Ui<QLabel>(w, "lblAudioHealth")->isHidden());
    EXPECT_TRUE(Ui<QLabel>(w, "lblAudioHealth")->text().contains("NO SOUND"));
    const QString errors =
        QString::fromUtf8(ReadBytes(QDir(DeckOf(w)->LogDir).filePath("ERROR.LOG")));
    EXPECT_TRUE(errors.startsWith("Audio output error: " + boxes[0] + "\r\nError occurred at "))
        << errors.toStdString();

    // Files still play, in real time, and the day log says no one heard them.
    WaveControl wave;
    ASSERT_FALSE(wave.setWaveFileName(MakeWav(TempDir(), "tone.wav", 0.2)));
    wave.setWaveCommand(1);
    ASSERT_TRUE(WaitUntil([&] { return wave.WaveState() == 4; }));
    WriteLogEntry(DeckOf(w)->LogDir, "/audio/a.wav", 3);
    const QString dayLog = QDate::currentDate().toString("MM-dd-yy") + ".LOG";
    const QString day = QString::fromUtf8(ReadBytes(QDir(DeckOf(w)->LogDir).filePath(dayLog)));
    EXPECT_TRUE(day.contains("  [" + boxes[0] + "]\r\n")) << day.toStdString();
    EXPECT_TRUE(day.contains("  /audio/a.wav [OUTPUT SILENT]\r\n")) << day.toStdString();

    // Retried every few seconds without another box; once the driver is there, the retry
    // finds it and the notice goes.
    const QString recordFile = QDir(DeckOf(w)->LogDir).filePath("AudioEngine.txt");
    engine.SetRetryIntervalForTest(100);
    ASSERT_TRUE(WaitUntil(
        [&] { return QString::fromUtf8(ReadBytes(recordFile)).contains("Retry of the audio"); }));
    qputenv("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(WaitUntil([&] { return !engine.OutputSilent(AudioOutput::Programme); }));
    ASSERT_TRUE(WaitUntil([&] { return Ui<QLabel>(w, "lblAudioHealth")->isHidden(); }));
    EXPECT_EQ(engine.DriverName(), "dummy");
    EXPECT_EQ(boxes.size(), 1) << "a failed retry raised another box";
    EXPECT_EQ(fell.count(), 1);
    WriteLogEntry(DeckOf(w)->LogDir, "/audio/b.wav", 3);
    const QString after = QString::fromUtf8(ReadBytes(QDir(DeckOf(w)->LogDir).filePath(dayLog)));
    EXPECT_TRUE(after.endsWith("  /audio/b.wav\r\n")) << after.toStdString();
    const QString record = QString::fromUtf8(ReadBytes(recordFile));
    EXPECT_TRUE(record.contains("Audio driver \"dummy\" started")) << record.toStdString();
    EXPECT_TRUE(record.contains("plays again")) << record.toStdString();
    SetMsgBoxHandler({});
}
