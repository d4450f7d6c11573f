#include "playerfixture.h"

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
#include <QProcess>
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

Observer::Observer(frmJinglox* w, QListWidget* watched, QListWidget* twin)
    : w_(w), watched_(watched), twin_(twin) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Sample(); });
    timer_.start();
}

Observer& Observer::when(std::function<bool()> cond, std::function<void()> action) {
    steps_.emplace_back(std::move(cond), std::move(action));
    return *this;
}

QStringList Observer::statuses() const {
    QStringList all;
    for (const Snapshot& s : trace)
        all << s.status;
    all << w_->StatusBar1->panelText(1);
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
    s.status = w_->StatusBar1->panelText(1);
    s.fileLeft = w_->lblTimeRemain->text();
    s.totalLeft = w_->lblTotalTime->text();
    s.row = SelectedRowOf(watched_);
    s.twinRow = SelectedRowOf(twin_);
    s.pauseCaption = w_->cmdPause->text();
    s.menuPauseCaption = w_->mnuPlayPause->text();
    s.listEnabled = watched_ ? watched_->isEnabled() : true;
    if (trace.empty() || !(trace.back() == s))
        trace.push_back(s);
    if (!steps_.empty() && steps_.front().first()) {
        auto action = std::move(steps_.front().second);
        steps_.pop_front();
        action();
    }
}

void PlayerTest::SetUp() {
    home = FreshHome();
    audio = TempDir();
    w = std::make_unique<frmJinglox>();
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

QString PlayerTest::Mp3(const QString& name, double seconds) {
    QString wav = MakeWav(TempDir(), "tone.wav", seconds);
    QString mp3 = QDir(audio).filePath(name);
    int rc = QProcess::execute("lame", {"--quiet", "-b", "128", wav, mp3});
    EXPECT_EQ(rc, 0) << "lame failed for " << name.toStdString();
    return mp3;
}

void PlayerTest::SetList(int list, const QStringList& paths) {
    QListWidget* full[] = {w->lstAutoCart, w->lstCart1, w->lstCart2, w->lstCart3};
    QListWidget* twin[] = {w->lstAutoCartNoPath, w->lstCart1NoPath, w->lstCart2NoPath,
                           w->lstCart3NoPath};
    qint64* total[] = {&w->AutoCartTotal, &w->Cart1Total, &w->Cart2Total, &w->Cart3Total};
    full[list]->clear();
    twin[list]->clear();
    for (const QString& p : paths) {
        full[list]->addItem(p);
        twin[list]->addItem(QFileInfo(p).fileName());
    }
    *total[list] = qint64(ListTotalTime(full[list], full[list]->count()));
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
    dialogs.answer(path);
    w->mnuLoadAutoCart->trigger();
    return path;
}

QString PlayerTest::DayLogPath(const QDate& day) const {
    return QDir(w->LogDir).filePath(day.toString("MM-dd-yy") + ".LOG");
}

QString PlayerTest::ErrorLogPath() const {
    return QDir(w->LogDir).filePath("ERROR.LOG");
}

QStringList PlayerTest::LogLines(const QString& path) const {
    // The deck writes its logs off the window's thread; what it was asked to write is read.
    w->deck->FinishWrites();
    QString text = QString::fromUtf8(ReadBytes(path));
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

void PlayerTest::WaitIdle(int timeoutMs) {
    EXPECT_TRUE(WaitUntil([this] { return !w->IsOnAir(); }, timeoutMs)) << "the run did not end";
    w->deck->FinishWrites();
}
