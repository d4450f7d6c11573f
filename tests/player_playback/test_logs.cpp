// The day log, ERROR.LOG, the presence test of a file to play, and View > Logs.
#include "playerfixture.h"

#include "audiofixtures.h"
#include "clock.h"
#include "msgbox.h"
#include "playlog.h"
#include "settings.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = QDir(TempDir()).filePath("Logs");
        SetClockForTest(QDateTime(QDate(2006, 1, 2), QTime(13, 5, 9)));
    }
    void TearDown() override { SetClockForTest(QDateTime()); }
    QByteArray DayLog() { return ReadBytes(QDir(dir).filePath("01-02-06.LOG")); }
    ScriptedBoxes unexpectedBoxes;
    QString dir;
};

} // namespace

// Every kind writes its lines byte for byte, CR LF ended, appended to the day's file.
TEST_F(LogTest, EntryKindsByteForByte) {
    const struct {
        int kind;
        const char* text;
        const char* bytes;
    } cases[] = {
        {1, "", "[AutoCart Started at 13:05:09 on 01-02-2006]\r\n"},
        {2, "", "[AutoCart Ended at 13:05:09 on 01-02-2006]\r\n\r\n"},
        {3, "/audio/Spots/spot 12.wav", "13:05:09  /audio/Spots/spot 12.wav\r\n"},
        {4, "/net/share/x.wav", "Did Not Play '/net/share/x.wav' -File Not Found Error.\r\n"},
        {5, "Autoresume - hello", "\r\n13:05:09  Message: Autoresume - hello\r\n\r\n"},
        {6, "/a/bad.wav", "Did Not Play '/a/bad.wav' -File Could Not Be Played.\r\n"},
        {0, "ignored", ""},
        {7, "ignored", ""},
    };
    QByteArray expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        WriteLogEntry(dir, c.text, c.kind);
        expected += c.bytes;
        EXPECT_EQ(DayLog(), expected);
    }
}

// A line that cannot be written (here a directory stands where the log file should be) is told,
// kept, and written before the next line once the file can be written again; both logs alike.
TEST_F(LogTest, FailedWriteIsToldAndRetriedAtTheNextLine) {
    const struct {
        const char* name;
        std::function<void(const QString& text)> write;
    } logs[] = {
        {"01-02-06.LOG", [this](const QString& text) { WriteLogEntry(dir, text, 3); }},
        {"ERROR.LOG", [this](const QString& text) { WriteErrorLogMessage(dir, text); }},
    };
    for (const auto& log : logs) {
        SCOPED_TRACE(log.name);
        const QString path = QDir(dir).filePath(log.name);
        ASSERT_TRUE(QDir().mkpath(path));
        log.write("first");
        EXPECT_TRUE(LogWriteTrouble().contains(log.name));
        ASSERT_TRUE(QDir(path).removeRecursively());
        log.write("second");
        EXPECT_EQ(LogWriteTrouble(), QString());
        const QByteArray text = ReadBytes(path);
        EXPECT_LT(text.indexOf("first\r\n"), text.indexOf("second\r\n"));
        EXPECT_EQ(text.count("first"), 1);
    }
}

// Text is written as UTF-8, whatever characters a path holds.
TEST_F(LogTest, PathsAreWrittenAsUtf8) {
    QString path = QString::fromUtf8("/audio/Spots/Grüße – café.wav");
    WriteLogEntry(dir, path, 3);
    EXPECT_EQ(DayLog(), "13:05:09  " + path.toUtf8() + "\r\n");
}

// A name from a file, a tag or a device cannot split a log line or send a terminal showing the
// log escape sequences: control characters are spelt out in either log.
TEST_F(LogTest, ControlCharactersAreSpeltOut) {
    WriteLogEntry(dir, "/a/x\r\n[AutoCart Ended]\x1b[2J.wav", 3);
    EXPECT_EQ(DayLog(), "13:05:09  /a/x\\x0D\\x0A[AutoCart Ended]\\x1B[2J.wav\r\n");
    WriteErrorLogMessage(dir, "Audio output error: card\x07\nname");
    EXPECT_TRUE(ReadBytes(QDir(dir).filePath("ERROR.LOG"))
                    .startsWith("Audio output error: card\\x07\\x0Aname\r\nError occurred at"));
}

// Either log makes the missing log directory (one level); a directory that already ends with a
// separator is not doubled.
TEST_F(LogTest, LogDirectoryHandling) {
    WriteErrorLog(dir + "/", "/a/b c.wav");
    EXPECT_EQ(ReadBytes(QDir(dir).filePath("ERROR.LOG")),
              "Error Playing file '/a/b c.wav' -File Not Found!\r\n"
              "Error occurred at 13:05:09 on 01-02-2006\r\n"
              "----------\r\n");
    // A file that is there but cannot be played has its own wording.
    WriteErrorLog(dir, "/a/bad.wav", true);
    EXPECT_TRUE(ReadBytes(QDir(dir).filePath("ERROR.LOG"))
                    .endsWith("Error Playing file '/a/bad.wav' -File Could Not Be Played!\r\n"
                              "Error occurred at 13:05:09 on 01-02-2006\r\n"
                              "----------\r\n"));

    QDir(dir).removeRecursively();
    WriteLogEntry(dir + "/", "", 1);
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath("01-02-06.LOG")));

    // Where the directory cannot be made, ERROR.LOG is lost without a message.
    WriteErrorLog(QDir(dir).filePath("no/such"), "/a/b.wav");
    EXPECT_FALSE(QDir(dir).exists("no"));
}

// A log directory whose parent is missing cannot be made: a warning, and the entry is lost.
TEST_F(LogTest, LogDirectoryThatCannotBeMade) {
    QString deep = QDir(dir).filePath("no/such");
    ScriptedBoxes boxes;
    boxes.expect("Error creating Log directory!\r\nError # 76\r\nPath not found", vbOK, QString(),
                 vbExclamation);
    WriteLogEntry(deep, "/a.wav", 3);
    EXPECT_FALSE(QDir(deep).exists());
}

// The presence test: ordinary visible files, names compared without regard to case; a failed
// lookup is recorded in the day log when it is on.
TEST_F(LogTest, CheckPlayFile) {
    QString audio = TempDir();
    QString real = MakeWav(audio, "Spot.WAV", 0.1);
    QDir(audio).mkdir("folder.wav");
    WriteBytes(QDir(audio).filePath(".hidden.wav"), "x");
    const struct {
        QString path;
        bool playable;
        QString found;
    } cases[] = {
        {real, true, real},
        {QDir(audio).filePath("spot.wav"), true, real},
        {QDir(audio).filePath("absent.wav"), false, {}},
        {QDir(audio).filePath("folder.wav"), false, {}},
        {QDir(audio).filePath(".hidden.wav"), false, {}},
        {QDir(audio).filePath("*.WAV"), false, {}},
        {QDir(audio).filePath("nodir/Spot.WAV"), false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString found;
        EXPECT_EQ(CheckPlayFile(c.path, true, dir, &found), c.playable);
        EXPECT_EQ(found, c.found);
    }
    // A simply absent file leaves no line; only a lookup that fails does.
    EXPECT_TRUE(DayLog().isEmpty());

    QString refused = "/" + QString(300, 'n') + ".wav"; // a name the file system refuses
    EXPECT_FALSE(CheckPlayFile(refused, false, dir));
    EXPECT_TRUE(DayLog().isEmpty());
    EXPECT_FALSE(CheckPlayFile(refused, true, dir));
    EXPECT_EQ(DayLog(), "Did Not Play '" + refused.toUtf8() + "' -File Not Found Error.\r\n");
}

// View > Logs opens the chosen file in the viewer of the settings: no shell, the path one
// argument whatever it holds; a cancel starts nothing.
TEST_F(PlayerTest, ViewLogsStartsTheViewerWithThePath) {
    QString tools = TempDir();
    QString out = QDir(tools).filePath("args.txt");
    QString viewer = QDir(tools).filePath("viewer.sh");
    // The list is written aside and renamed into place, so that it appears complete or not at all.
    WriteBytes(viewer, ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                        ".part'\nmv '" + out + ".part' '" + out + "'\n")
                           .toUtf8());
    QFile::setPermissions(viewer, QFile::permissions(viewer) | QFile::ExeOwner);
    ASSERT_TRUE(WriteINI(w->SettingsFile(), "Logs", "Viewer", viewer + " --read-only"));

    QString logs = QDir(TempDir()).filePath("log dir");
    QDir().mkpath(logs);
    QString chosen = QDir(logs).filePath("it's; rm -rf x $(id) \"q\".LOG");
    WriteBytes(chosen, "x");

    {
        ScriptedDialogs dialogs;
        dialogs.answer("");
        w->mnuViewLogs_Click();
    }
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(out));

    ScriptedDialogs dialogs;
    dialogs.answer(chosen);
    QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(out)), "--read-only\n" + chosen + "\n");
}

// A viewer that cannot be started is named in a message instead of nothing happening; the
// default one says that the desktop's opener is missing too.
TEST_F(PlayerTest, ViewLogsSaysWhenNoViewerStarts) {
    QString chosen = QDir(TempDir()).filePath("01-02-06.LOG");
    WriteBytes(chosen, "x");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", TempDir().toLocal8Bit()); // neither notepad nor xdg-open to be found
    const struct {
        const char* viewer; // the setting; nullptr leaves it unset
        const char* shown;
    } cases[] = {
        {"/no/such/viewer --read-only", "/no/such/viewer --read-only"},
        {nullptr, "notepad (nor the desktop's opener, xdg-open)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.viewer)
            ASSERT_TRUE(WriteINI(w->SettingsFile(), "Logs", "Viewer", c.viewer));
        else
            QFile::remove(w->SettingsFile());
        ScriptedDialogs dialogs;
        dialogs.answer(chosen);
        unexpectedBoxes.expect("The log viewer could not be started:\r\n" + QString(c.shown) +
                                   "\r\nError # 53\r\nFile not found",
                               vbOK, QString(), vbExclamation);
        w->mnuViewLogs_Click();
    }
    qputenv("PATH", path);
}
