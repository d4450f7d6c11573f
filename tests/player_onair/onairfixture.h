#pragma once
// The player's main window after a first start, with short real audio files, and a script of
// operator actions that runs from a timer while a run plays inside an event handler.
#include "frmjinglox.h"
#include "playerwindow.h"
#include "testenv.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class Script : public QObject {
public:
    Script();
    // When cond first holds (after the earlier steps), action runs once.
    Script& when(std::function<bool()> cond, std::function<void()> action);
    bool done() const { return steps_.empty(); }

private:
    void Tick();
    QTimer timer_;
    bool busy_ = false; // an action that opens a modal dialog is not entered again
    std::deque<std::pair<std::function<bool()>, std::function<void()>>> steps_;
};

class OnAirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Wav(const QString& name, double seconds);
    // An MP3 made by lame, with an ID3 title when one is given.
    QString Mp3(const QString& name, double seconds, const QString& title = QString(),
                const QString& artist = QString());
    // Fills a list pair (0 AutoCart, 1..3 the carts).
    void SetList(int list, const QStringList& paths);
    // Waits until no run is under way: runs go on by events, after the Play call has returned.
    void WaitIdle(int timeoutMs = 20000);
    void SetIni(const QString& section, const QString& key, const QString& value);
    // The now-playing JSON file as an object; empty when it is missing or not JSON.
    QJsonObject ReadJson(const QString& path) const;

    ScriptedBoxes unexpectedBoxes;
    QString home;
    QString audio;
    std::unique_ptr<frmJinglox> w;
    bool exited = false;
};
