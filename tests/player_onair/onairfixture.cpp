/*
 * Drives the main window through on-air tests. SetUp builds and shows a window on a fresh home,
 * the helpers make audio, lists and settings for it, and TearDown destroys it. Script works from
 * the Qt event loop: its timer polls the condition at the head of a queue, so steps run strictly
 * in order and only while events are processed.
 */
#include "onairfixture.h"

#include "audiofixtures.h"
#include "clock.h"
#include "deck.h"
#include "global.h"
#include "lengths.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QListWidget>
#include <QTest>

Script::Script() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start();
}

Script& Script::when(std::function<bool()> cond, std::function<void()> action) {
    steps_.emplace_back(std::move(cond), std::move(action));
    return *this;
}

void Script::Tick() {
    // At most one step runs per tick, and a condition is asked again every 5 ms until it holds, so
    // it may be called many times.
    if (busy_ || steps_.empty() || !steps_.front().first())
        return;
    // The step leaves the queue before its action runs, so done() is already true while the last
    // action is still running.
    auto action = std::move(steps_.front().second);
    steps_.pop_front();
    busy_ = true;
    action();
    busy_ = false;
}

void OnAirTest::SetUp() {
    home = FreshHome();
    audio = TempDir();
    w = std::make_unique<frmJinglox>();
    // Set before Form_Load, so an exit request only raises the flag.
    w->ExitProgram = [this] { exited = true; };
    w->Form_Load(false);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
}

void OnAirTest::TearDown() {
    w.reset();
    SetClockForTest(QDateTime());
}

QString OnAirTest::Wav(const QString& name, double seconds) {
    return MakeWav(audio, name, seconds);
}

QString OnAirTest::Mp3(const QString& name, double seconds, const QString& title,
                       const QString& artist) {
    const QString wav = MakeWav(TempDir(), "tone.wav", seconds);
    const QString mp3 = QDir(audio).filePath(name);
    QStringList args = {"--quiet", "-b", "128"};
    if (!title.isEmpty() || !artist.isEmpty())
        args << "--id3v2-only";
    if (!title.isEmpty())
        args << "--tt" << title;
    if (!artist.isEmpty())
        args << "--ta" << artist;
    EXPECT_EQ(RunTool("lame", args << wav << mp3), 0) << "lame failed";
    return mp3;
}

void OnAirTest::SetList(int list, const QStringList& paths) {
    // List 2 gives lstCart2 and lstCart2NoPath; both get the same rows in the same order.
    const QString name = list == 0 ? QString("lstAutoCart") : QString("lstCart%1").arg(list);
    QListWidget* full = Ui<QListWidget>(w, qPrintable(name));
    QListWidget* twin = Ui<QListWidget>(w, qPrintable(name + "NoPath"));
    full->clear();
    twin->clear();
    for (const QString& p : paths) {
        full->addItem(p);
        twin->addItem(QFileInfo(p).fileName());
    }
    // Measured as a layout load measures a list: a file that is not what its name says is told
    // to the operator here.
    ListTotalTime(full, full->count());
}

void OnAirTest::WaitIdle(int timeoutMs) {
    EXPECT_TRUE(WaitUntil([this] { return !w->IsOnAir(); }, timeoutMs)) << "the run did not end";
    DeckOf(w)->FinishWrites(); // the run's log writes are made off the window's thread
}

void OnAirTest::SetIni(const QString& section, const QString& key, const QString& value) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(WriteINI(w->SettingsFile(), section, key, value));
}

QJsonObject OnAirTest::ReadJson(const QString& path) const {
    return QJsonDocument::fromJson(ReadBytes(path)).object();
}
