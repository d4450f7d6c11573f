/*
 * Drives the player's main window for tests and records what it shows while a run goes on. Each
 * test gets a home, an audio directory and a loaded window of its own, then makes its sound files
 * and puts them in the lists, directly or through an AutoCart file. An Observer polls the window
 * from the event loop, keeps the states that differ from the one before, and fires scripted steps
 * in order. Logs are read back only after the deck has finished its writes.
 */
#include "playerfixture.h"

#include "analysisqueue.h"
#include "audiofixtures.h"
#include "clock.h"
#include "lengths.h"
#include "statusbar.h"
#include "testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {
int SelectedRowOf(QListWidget* list) {
    if (!list)
        return -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}
} // namespace

// Samples are taken only while the event loop runs, and a state that comes and goes between two
// ticks is not seen. The window must outlive the observer, because each tick reads its widgets.
Observer::Observer(frmJinglox* w, QListWidget* watched, QListWidget* twin)
    : w_(w), watched_(watched), twin_(twin) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Sample(); });
    timer_.start();
}

// Steps form a queue: only the front condition is tested, and at most one step runs per sample. A
// later condition that holds briefly while an earlier step still waits is missed.
Observer& Observer::when(std::function<bool()> cond, std::function<void()> action) {
    steps_.emplace_back(std::move(cond), std::move(action));
    return *this;
}

// Leading idle texts are dropped and repeats collapsed, since snapshots may differ in other fields
// only. "Stopped.", "A", "A", "B" with "Ready." now showing gives "A", "B", "Ready.".
QStringList Observer::statuses() const {
    QStringList all;
    for (const Snapshot& s : trace)
        all << s.status;
    all << Ui<StatusBar>(w_, "StatusBar1")->panelText(1);
    QStringList out;
    for (const QString& status : all) {
        if (out.isEmpty() && (status == "Ready." || status == "Stopped."))
            continue;
        if (out.isEmpty() || out.last() != status)
            out << status;
    }
    return out;
}

void Observer::Sample() {
    Snapshot s;
    s.title = w_->windowTitle();
    s.status = Ui<StatusBar>(w_, "StatusBar1")->panelText(1);
    s.fileLeft = Ui<QLabel>(w_, "lblTimeRemain")->text();
    s.totalLeft = Ui<QLabel>(w_, "lblTotalTime")->text();
    s.row = SelectedRowOf(watched_);
    s.twinRow = SelectedRowOf(twin_);
    s.pauseCaption = Ui<QPushButton>(w_, "cmdPause")->text();
    s.menuPauseCaption = Ui<QAction>(w_, "mnuPlayPause")->text();
    s.listEnabled = watched_ ? watched_->isEnabled() : true;
    if (trace.empty() || !(trace.back() == s))
        trace.push_back(s);
    if (!steps_.empty() && steps_.front().first()) {
        // The step leaves the queue before its action runs, so an action that calls when() or
        // leads to another sample finds the queue already advanced.
        auto action = std::move(steps_.front().second);
        steps_.pop_front();
        action();
    }
}

void PlayerTest::SetUp() {
    home = FreshHome();
    audio = TempDir();
    w = std::make_unique<frmJinglox>();
    // Set before Form_Load, so an exit asked for during loading is caught too.
    w->ExitProgram = [this] { exited = true; };
    w->Form_Load(false);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
}

void PlayerTest::TearDown() {
    w.reset();
    SetClockForTest(QDateTime());
}

QString PlayerTest::Wav(const QString& name, double seconds, int rate, int channels) {
    return MakeWav(audio, name, seconds, rate, channels);
}

// A failed encoding is reported but the path is still returned, so the test goes on and the file
// may be missing.
QString PlayerTest::Mp3(const QString& name, double seconds) {
    QString wav = MakeWav(TempDir(), "tone.wav", seconds);
    QString mp3 = QDir(audio).filePath(name);
    int rc = RunTool("lame", {"--quiet", "-b", "128", wav, mp3});
    EXPECT_EQ(rc, 0) << "lame failed for " << name.toStdString();
    return mp3;
}

void PlayerTest::SetList(int list, const QStringList& paths) {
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

FileAnalysis PlayerTest::Measured(const QString& path) {
    AnalysisQueue* queue = w->SoundAnalysis();
    FileAnalysis figures;
    bool ready = false;
    // Connected before the request, so an early result is not lost; results for other paths are
    // ignored. After a timeout the default figures are returned.
    const QMetaObject::Connection c = QObject::connect(
        queue, &AnalysisQueue::Ready, [&](const QString& done, const FileAnalysis& f) {
            if (done == path) {
                figures = f;
                ready = true;
            }
        });
    queue->Request(path);
    EXPECT_TRUE(WaitUntil([&ready] { return ready; }, 30000))
        << "not measured: " << path.toStdString();
    // The lambda refers to locals of this method, so it must not stay connected after the return.
    QObject::disconnect(c);
    return figures;
}

QString PlayerTest::LoadAutoCart(const QList<QStringList>& groups) {
    QByteArray bytes = "[Jinglox AutoCart File]\r\n";
    for (int g = 0; g < groups.size(); ++g) {
        bytes += "[Group " + QByteArray::number(g + 1) + "]\r\n";
        for (const QString& p : groups[g])
            bytes += p.toUtf8() + "\r\n";
        bytes += "\r\n";
    }
    bytes += "[End]\r\n";
    QString path = QDir(audio).filePath("show.acr");
    WriteBytes(path, bytes);
    ScriptedDialogs dialogs;
    // The answer has to be ready before trigger(), which runs the menu action before it returns.
    dialogs.answer(path);
    Ui<QAction>(w, "mnuLoadAutoCart")->trigger();
    return path;
}

QString PlayerTest::DayLogPath(const QDate& day) const {
    return QDir(DeckOf(w)->LogDir).filePath(day.toString("MM-dd-yy") + ".LOG");
}

QString PlayerTest::ErrorLogPath() const {
    return QDir(DeckOf(w)->LogDir).filePath("ERROR.LOG");
}

QStringList PlayerTest::LogLines(const QString& path) const {
    // The deck writes its logs off the window's thread; what it was asked to write is read.
    DeckOf(w)->FinishWrites();
    QString text = QString::fromUtf8(ReadBytes(path));
    // Splitting an empty text would give one empty line instead of none.
    if (text.isEmpty())
        return {};
    EXPECT_TRUE(text.endsWith("\r\n")) << path.toStdString();
    text.chop(2);
    return text.split("\r\n");
}

int PlayerTest::CountLines(const QString& path, const QString& prefix) const {
    int n = 0;
    for (const QString& line : LogLines(path))
        n += line.startsWith(prefix);
    return n;
}

void PlayerTest::PressKey(int key) {
    QTest::keyClick(w.get(), Qt::Key(key));
}

// Returns at once when nothing is on air, so start the run first.
void PlayerTest::WaitIdle(int timeoutMs) {
    EXPECT_TRUE(WaitUntil([this] { return !w->IsOnAir(); }, timeoutMs)) << "the run did not end";
    DeckOf(w)->FinishWrites();
}
