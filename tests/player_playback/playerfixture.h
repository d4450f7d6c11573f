#pragma once
// The player's main window as an operator finds it after a first start, with short real audio
// files, and an observer that watches the window while a run plays inside an event handler.
#include "analysis.h"
#include "deck.h"
#include "frmjinglox.h"
#include "playerwindow.h"
#include "testenv.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

class QListWidget;

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{" << l.join(" | ").toStdString() << "}";
}

// What the operator sees, sampled every few milliseconds while events are processed.
struct Snapshot {
    QString title;
    QString status;
    QString fileLeft;  // lblTimeRemain
    QString totalLeft; // lblTotalTime
    int row = -1;      // selected entry of the full-path list watched
    int twinRow = -1;  // ... and of its twin
    QString pauseCaption;
    QString menuPauseCaption;
    bool listEnabled = true;
    bool operator==(const Snapshot&) const = default;
};

// Samples the window and carries out scripted operator actions, each when its condition first
// holds. Runs on a timer, so it acts from inside the runs' wait loops.
class Observer : public QObject {
public:
    Observer(frmJinglox* w, QListWidget* watched, QListWidget* twin);
    // Adds a step: when cond holds (after the earlier steps), action runs once.
    Observer& when(std::function<bool()> cond, std::function<void()> action);
    bool done() const { return steps_.empty(); }
    std::vector<Snapshot> trace;
    // Status texts shown while events were processed, and the one shown now, in order, without
    // repeats and without the "Ready." (or the "Stopped." of a run before) before the first file.
    QStringList statuses() const;

private:
    void Sample();
    frmJinglox* w_;
    QListWidget* watched_;
    QListWidget* twin_;
    QTimer timer_;
    std::deque<std::pair<std::function<bool()>, std::function<void()>>> steps_;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A tone WAV in the audio directory (44.1 kHz stereo unless told).
    QString Wav(const QString& name, double seconds, int rate = 44100, int channels = 2);
    // An MP3 made from a tone by lame.
    QString Mp3(const QString& name, double seconds);
    // Fills a list pair (0 AutoCart, 1..3 the carts), as a layout load does.
    void SetList(int list, const QStringList& paths);
    // The figures of path, measured by the window's background measurer as a list load asks it.
    FileAnalysis Measured(const QString& path);
    // An AutoCart file of the given groups, loaded through File > Load AutoCart File.
    QString LoadAutoCart(const QList<QStringList>& groups);

    QString DayLogPath(const QDate& day) const;
    QString ErrorLogPath() const;
    // Lines of a log file, split at CR LF (a file that does not end in CR LF fails the test).
    QStringList LogLines(const QString& path) const;
    int CountLines(const QString& path, const QString& prefix) const;

    void PressKey(int key);
    // Waits until no run or chain of runs is under way (the runs go on by events).
    void WaitIdle(int timeoutMs = 30000);

    // A message box that a test does not expect fails it instead of waiting for an answer.
    ScriptedBoxes unexpectedBoxes;
    QString home;
    QString audio;
    std::unique_ptr<frmJinglox> w;
    bool exited = false;
};
