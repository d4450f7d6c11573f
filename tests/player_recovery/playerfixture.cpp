/*
 * Drives a player window from timers, so a test can act while a modal dialog or the start-up holds
 * the calling code in its own event loop. The file helpers write and read back raw text, so the
 * exact bytes of settings and logs can be compared.
 */
#include "playerfixture.h"

#include "testenv.h"

#include "mp3control.h"
#include "wavecontrol.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

void OnNextModal(const std::function<void(QWidget*)>& act, QWidget* notThis) {
    auto* timer = new QTimer;
    // Shared with the slot, which outlives this call; the 8 s count from here, not from the first
    // tick.
    auto deadline = std::make_shared<QDeadlineTimer>(8000);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, notThis, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == notThis) {
            if (deadline->hasExpired()) {
                ADD_FAILURE() << "no modal dialog opened";
                timer->deleteLater();
                timer->stop();
            }
            return;
        }
        // Stopped before act runs: act may spin an event loop itself, and a further tick there
        // would call it again.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

void WriteLines(const QString& path, const QStringList& lines) {
    // The last line gets its CR LF too, so an empty list still writes one line end.
    WriteBytes(path, (lines.join("\r\n") + "\r\n").toUtf8());
}

QString RawIniValue(const QString& path, const QString& key) {
    const QStringList lines = QString::fromUtf8(ReadBytes(path)).split("\r\n");
    // Sections are ignored and the first match wins: key "A" gives " 1" for "A= 1".
    for (const QString& line : lines)
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    return "<none>";
}

QString DayLogText(const QString& logDir) {
    // Joins every matching log in name order.
    const QStringList logs = QDir(logDir).entryList({"*-*-*.LOG"}, QDir::Files, QDir::Name);
    QString text;
    for (const QString& name : logs)
        text += QString::fromUtf8(ReadBytes(QDir(logDir).filePath(name)));
    return text;
}

std::unique_ptr<frmJinglox> StartPlayer(const std::function<void(frmJinglox&)>& whilePlaying) {
    auto w = std::make_unique<frmJinglox>();
    w->ExitProgram = [] {};
    QTimer watch;
    frmJinglox* window = w.get();
    if (whilePlaying) {
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&watch, window, whilePlaying] {
            const bool sounding =
                DeckOf(window)->Wave1->WaveState() == 1 || DeckOf(window)->MP3Player1->Mp3Playing();
            if (DeckOf(window)->PlayingList != "autocart" || !sounding)
                return;
            // Keeps whilePlaying to one call, even if it processes events.
            watch.stop();
            whilePlaying(*window);
        });
        watch.start();
    }
    w->Form_Load(false);
    // A run started by the start-up goes on by events: the window is handed over once the
    // programme it started is over.
    EXPECT_TRUE(WaitUntil([window] { return !window->IsOnAir(); }, 30000));
    // The run's log and status writes are made off the window's thread.
    DeckOf(window)->FinishWrites();
    return w;
}
