// Program directory, clock, event waiting and starting other programs.
#include "appdir.h"
#include "clock.h"
#include "events.h"
#include "startprogram.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// An executable script in dir that writes each of its arguments on a line of its own into out.
QString RecorderScript(const QString& dir, const QString& name, const QString& out) {
    const QString path = dir + "/" + name;
    WriteBytes(path, ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                      ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n")
                         .toLocal8Bit());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(AppDir, FromEnvironmentWithoutTrailingSeparator) {
    const QByteArray saved = qgetenv("JINGLOX_HOME");
    const QString dir = TempDir();
    qputenv("JINGLOX_HOME", (dir + "/").toLocal8Bit());
    EXPECT_EQ(AppDir(), dir);
    qputenv("JINGLOX_HOME", saved);
}

// A home named before it exists (a fresh station set-up) is made, so that the first save works.
TEST(AppDir, MissingHomeIsMade) {
    const QByteArray saved = qgetenv("JINGLOX_HOME");
    const QString dir = TempDir() + "/station/jinglox";
    qputenv("JINGLOX_HOME", dir.toLocal8Bit());
    EXPECT_EQ(SettingsDir(), dir);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    qputenv("JINGLOX_HOME", saved);
}

TEST(Clock, SetForTestRunsOn) {
    const QDateTime start(QDate(2024, 12, 31), QTime(23, 59, 58));
    SetClockForTest(start);
    const QDateTime t = Now();
    SetClockForTest(QDateTime());
    EXPECT_GE(t, start);
    EXPECT_LT(t, start.addSecs(60));
    EXPECT_GT(Now(), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
}

// Queued work, also from another thread, is done by the wait.
TEST(Events, WaitProcessesQueuedWork) {
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    ProcessEventsAndWait(100);
    EXPECT_TRUE(ran);

    std::atomic<bool> done{false};
    QThread* thread = QThread::create([&] {
        QThread::msleep(20);
        QMetaObject::invokeMethod(
            qApp, [&] { done = true; }, Qt::QueuedConnection);
    });
    thread->start();
    for (int i = 0; i < 200 && !done; ++i)
        ProcessEventsAndWait(50);
    thread->wait();
    delete thread;
    EXPECT_TRUE(done);
}

// A path with blanks, quotes and shell characters arrives as one argument; nothing runs a shell.
TEST(StartProgram, ArgumentsPassedWhole) {
    const QString dir = TempDir();
    const QString out = dir + "/args.txt";
    const QString script = RecorderScript(dir, "viewer", out);
    const QString file = dir + "/my log; rm -rf x $(id) \"q\".log";
    int number = -1;
    QString description = "x";
    ASSERT_TRUE(StartProgram("\"" + script + "\" -n 2", {file}, false, &number, &description));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(description, "");
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(QString::fromLocal8Bit(ReadBytes(out)), "-n\n2\n" + file + "\n");
}

// A setting that names an existing file is that program whole, blanks and quotes included (as
// the Preferences' browse button stores it); it is never split into "/dir/my" and arguments.
TEST(StartProgram, ExistingFileIsTheProgramWhole) {
    const QString dir = TempDir() + "/my tools";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString out = dir + "/args.txt";
    const QString script = RecorderScript(dir, "vi\"ew\" it.sh", out);
    int number = -1;
    QString description;
    ASSERT_TRUE(StartProgram(script, {dir + "/a.log"}, false, &number, &description))
        << description.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(QString::fromLocal8Bit(ReadBytes(out)), dir + "/a.log\n");
}

TEST(StartProgram, MissingProgramAndOpenerFallback) {
    int number = 0;
    QString description;
    EXPECT_FALSE(StartProgram("no-such-viewer-here", {"/tmp/a.log"}, false, &number, &description));
    EXPECT_EQ(number, 53);
    EXPECT_EQ(description, "File not found");
    EXPECT_FALSE(StartProgram("", {}, false, &number, &description));
    EXPECT_EQ(number, 53);

    // With the fallback the desktop's opener gets the file alone.
    const QString dir = TempDir();
    const QString out = dir + "/opened.txt";
    RecorderScript(dir, "xdg-open", out);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", dir.toLocal8Bit() + ":" + savedPath);
    const bool started =
        StartProgram("notepad -x", {dir + "/day log.LOG"}, true, &number, &description);
    qputenv("PATH", savedPath);
    ASSERT_TRUE(started) << description.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(QString::fromLocal8Bit(ReadBytes(out)), dir + "/day log.LOG\n");
}
