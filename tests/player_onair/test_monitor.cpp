// The on-air monitor as a real window: what it shows during a run, its warning colour, paused,
// stopped and silent states, its digits at any size, and its place kept with the layout.
#include "frmmonitor.h"
#include "frmprefs.h"
#include "nowplaying.h"
#include "onairfixture.h"

#include "global.h"
#include "msgbox.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>

namespace {

QColor Background(QLabel* label) {
    return label->palette().color(QPalette::Window);
}

// The colour drawn at a point just inside the label's corner, from the window as rendered.
QColor DrawnBackground(frmMonitor* m, QLabel* label) {
    const QImage shot = m->grab().toImage();
    const QPoint p = label->geometry().topLeft() + QPoint(3, 3);
    return shot.pixelColor(p * shot.devicePixelRatio());
}

} // namespace

TEST(MonitorTime, CountsUpToTheNextUnit) {
    const struct {
        qint64 ms;
        bool tenths;
        const char* text;
    } cases[] = {
        {0, true, "0:00.0"},        {1, true, "0:00.1"},         {100, true, "0:00.1"},
        {101, true, "0:00.2"},      {59999, true, "1:00.0"},     {185200, true, "3:05.2"},
        {3600000, true, "1:00:00"}, {3600001, true, "1:00:01"},  {0, false, "0:00:00"},
        {1, false, "0:00:01"},      {3723000, false, "1:02:03"}, {-1500, true, "-0:01.5"},
        {-40, true, "0:00.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorTime(c.ms, c.tenths), c.text) << c.ms << (c.tenths ? " tenths" : "");
}

// Each state reads plainly; SILENT OUTPUT lies over everything whenever the output is silent.
TEST(Monitor, ShowsEachStatePlainly) {
    frmMonitor m;
    m.WarningSeconds = 10;
    m.show();
    OnAir a;
    a.list = "cart2";
    a.listTitle = "Liners";
    a.title = "Station ID";
    a.fileRemainingMs = 30500;
    a.totalRemainingMs = 95000;
    a.nextPath = "/a/next.wav";
    a.nextTitle = "next";
    const struct {
        OnAir::State state;
        int group;
        bool silent;
        qint64 fileLeft;
        const char* stateText;
        const char* listText;
        const char* fileText;
        bool warning;
    } cases[] = {
        {OnAir::State::Playing, 0, false, 30500, "ON AIR", "Liners", "0:30.5", false},
        {OnAir::State::Playing, 4, false, 30500, "ON AIR", "Liners - group 4", "0:30.5", false},
        {OnAir::State::Paused, 0, false, 30500, "PAUSED", "Liners", "0:30.5", false},
        {OnAir::State::Playing, 0, true, 30500, "ON AIR", "Liners", "0:30.5", false},
        {OnAir::State::Playing, 0, false, 10000, "ON AIR", "Liners", "0:10.0", true},
        {OnAir::State::Paused, 0, false, 2000, "PAUSED", "Liners", "0:02.0", true},
        {OnAir::State::Stopped, 0, true, 0, "STOPPED", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stateText + std::string(" ") + c.listText + (c.silent ? " silent" : ""));
        a.state = c.state;
        a.group = c.group;
        a.silentOutput = c.silent;
        a.fileRemainingMs = c.fileLeft;
        m.ShowOnAir(a);
        EXPECT_EQ(m.lblState->text(), c.stateText);
        EXPECT_EQ(m.lblList->text(), c.listText);
        if (c.state != OnAir::State::Stopped) {
            EXPECT_EQ(m.lblFileLeft->text(), c.fileText);
        }
        EXPECT_EQ(m.Warning(), c.warning);
        EXPECT_EQ(Background(m.lblFileLeft) == frmMonitor::WarningColor(), c.warning);
        EXPECT_EQ(m.lblSilent->isVisible(), c.silent);
        if (c.state != OnAir::State::Stopped) {
            EXPECT_EQ(m.lblTitle->text(), "Station ID");
            EXPECT_EQ(m.lblNext->text(), "Next: next");
            EXPECT_EQ(m.lblTotalLeft->text(), "0:01:35");
        } else {
            EXPECT_EQ(m.lblTitle->text(), "");
            // The countdowns show dashes in place of digits, each a glyph of the font shown.
            for (QLabel* l : {m.lblFileLeft, m.lblTotalLeft}) {
                const QString text = l->text();
                EXPECT_EQ(text.size(), l == m.lblFileLeft ? 6 : 7);
                const QFontMetrics fm(l->font());
                for (QChar ch : text) {
                    EXPECT_FALSE(ch.isDigit()) << text.toStdString();
                    EXPECT_TRUE(fm.inFont(ch)) << int(ch.unicode());
                }
            }
        }
    }
}

// The countdown digits grow with the window and always fit their box.
TEST(Monitor, DigitsGrowWithTheWindow) {
    frmMonitor m;
    m.show();
    m.resize(400, 240);
    QApplication::processEvents();
    const int small = m.lblFileLeft->font().pixelSize();
    m.resize(1600, 960);
    QApplication::processEvents();
    const int large = m.lblFileLeft->font().pixelSize();
    EXPECT_GE(large, 3 * small);
    // A very wide, flat window is limited by the height, a tall narrow one by the width.
    for (QSize size : {QSize(1600, 960), QSize(2000, 300), QSize(300, 1200)}) {
        m.resize(size);
        QApplication::processEvents();
        for (QLabel* l : {m.lblFileLeft, m.lblTotalLeft, m.lblClock}) {
            const QFontMetrics fm(l->font());
            EXPECT_LE(fm.horizontalAdvance(l->text()), l->width()) << size.width();
            EXPECT_LE(fm.height(), l->height() * 1.3) << size.width();
        }
    }
}

// Opened from the View menu during a cart run: the countdowns fall with the run, the file's last
// second shows in the warning colour, a pause reads PAUSED, and the end reads STOPPED.
TEST_F(OnAirTest, MonitorFollowsTheRun) {
    SetIni("Monitor", "Warning Seconds", "1");
    SetList(1, {Wav("Traffic Bed.wav", 2.5), Wav("b.wav", 0.4)});
    Ui<QAction>(w, "mnuViewMonitor")->trigger();
    ASSERT_NE(w->findChild<frmMonitor*>("Monitor"), nullptr);
    frmMonitor* m = Ui<frmMonitor>(w, "Monitor");
    ASSERT_TRUE(m->isVisible());
    EXPECT_TRUE(Ui<QAction>(w, "mnuViewMonitor")->isChecked());
    EXPECT_NE(m->windowHandle(), w->windowHandle());
    EXPECT_EQ(m->lblState->text(), "STOPPED");
    m->resize(1000, 600);

    QStringList fileTexts, totalTexts;
    QString pausedText, pausedAfter, pausedState;
    bool warnedEarly = false;
    QColor drawnWarning;
    QElapsedTimer pausedFor;
    // Samples the countdowns of the first file while it plays.
    auto sample = [&] {
        if (m->lblTitle->text() != "Traffic Bed" || m->lblState->text() == "STOPPED")
            return false;
        if (fileTexts.isEmpty() || fileTexts.last() != m->lblFileLeft->text())
            fileTexts << m->lblFileLeft->text();
        if (totalTexts.isEmpty() || totalTexts.last() != m->lblTotalLeft->text())
            totalTexts << m->lblTotalLeft->text();
        return false;
    };
    auto fileLeftMs = [&] { return w->OnAirNow().fileRemainingMs; };
    Script script;
    script
        .when([&] { return m->lblState->text() == "ON AIR"; },
              [&] {
                  EXPECT_EQ(m->lblTitle->text(), "Traffic Bed");
                  EXPECT_EQ(m->lblList->text(), "Cart 1");
                  EXPECT_EQ(m->lblNext->text(), "Next: b");
              })
        .when([&] { return sample() || fileLeftMs() < 1800; },
              [&] {
                  warnedEarly = m->Warning();
                  w->cmdPause_Click();
                  pausedText = m->lblFileLeft->text();
                  pausedState = m->lblState->text();
                  pausedFor.start();
              })
        .when([&] { return pausedFor.elapsed() > 400; },
              [&] {
                  pausedAfter = m->lblFileLeft->text();
                  w->cmdPause_Click();
              })
        .when([&] { return sample() || m->Warning(); },
              [&] { drawnWarning = DrawnBackground(m, m->lblFileLeft); })
        .when([&] { return sample() || m->lblTitle->text() == "b"; }, [] {});
    w->cmdCart1Play_Click();
    ASSERT_TRUE(WaitUntil([&] { return script.done(); }, 20000));
    WaitIdle();

    EXPECT_GE(fileTexts.size(), 5) << fileTexts.join(" ").toStdString();
    EXPECT_GE(totalTexts.size(), 2) << totalTexts.join(" ").toStdString();
    for (int i = 1; i < fileTexts.size(); ++i)
        EXPECT_LT(fileTexts[i], fileTexts[i - 1]) << fileTexts.join(" ").toStdString();
    EXPECT_FALSE(warnedEarly);
    EXPECT_EQ(pausedState, "PAUSED");
    EXPECT_EQ(pausedAfter, pausedText);
    EXPECT_EQ(drawnWarning, frmMonitor::WarningColor());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->lblState->text() == "STOPPED"; }, 2000));
    EXPECT_FALSE(m->Warning());
}

// A modal dialog of the main window does not hold the monitor up.
TEST_F(OnAirTest, MonitorFollowsTheRunWhileADialogIsOpen) {
    SetList(1, {Wav("long.wav", 2.0)});
    Ui<QAction>(w, "mnuViewMonitor")->trigger();
    frmMonitor* m = Ui<frmMonitor>(w, "Monitor");
    QSet<QString> seenWhileModal;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seenWhileModal << m->lblFileLeft->text();
        if (seenWhileModal.size() >= 4)
            qobject_cast<QDialog*>(modal)->reject();
    });
    poll.start();
    Script script;
    script.when([&] { return m->lblState->text() == "ON AIR"; },
                [&] { Ui<QAction>(w, "mnuHelpAbout")->trigger(); });
    w->cmdCart1Play_Click();
    EXPECT_TRUE(WaitUntil([&] { return script.done(); }, 20000));
    WaitIdle();
    EXPECT_GE(seenWhileModal.size(), 4);
}

// The monitor's place, size and whether it is open go with the layout: saved, loaded, autosaved
// on a change, and restored at the next start also after a normal shut-down.
TEST_F(OnAirTest, MonitorPlaceGoesWithTheLayout) {
    const QString lyt = QDir(TempDir()).filePath("with monitor.lyt");
    w->SaveLayout(lyt);
    EXPECT_FALSE(ReadBytes(lyt).contains("[Monitor]")) << "a monitor never opened is not saved";

    Ui<QAction>(w, "mnuViewMonitor")->trigger();
    Ui<frmMonitor>(w, "Monitor")->setGeometry(110, 120, 640, 360);
    w->SaveLayout(lyt);
    EXPECT_TRUE(
        ReadBytes(lyt).endsWith("[Options]\r\nAutoSequence=False\r\n[Monitor]\r\nOpen=True\r\n"
                                "Left=110\r\nTop=120\r\nWidth=640\r\nHeight=360\r\n"
                                "FullScreen=False\r\n"))
        << ReadBytes(lyt).toStdString();

    // Closed from its own window: the menu item follows, and the autosave records it.
    Ui<frmMonitor>(w, "Monitor")->close();
    EXPECT_FALSE(Ui<QAction>(w, "mnuViewMonitor")->isChecked());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ReadINI(AutoSaveLayoutPath(), "Monitor", "Open", "") == "False"; }, 5000));

    // Loading the saved layout opens it again where it was.
    w->LoadLayout(lyt);
    ASSERT_TRUE(Ui<frmMonitor>(w, "Monitor")->isVisible());
    EXPECT_EQ(Ui<frmMonitor>(w, "Monitor")->geometry(), QRect(110, 120, 640, 360));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ReadINI(AutoSaveLayoutPath(), "Monitor", "Open", "") == "True"; }, 5000));

    // A normal shut-down and a new start: no layout is loaded, yet the monitor comes back.
    w->SaveAndExit();
    ASSERT_TRUE(exited);
    w.reset();
    auto again = std::make_unique<frmJinglox>();
    again->ExitProgram = [] {};
    again->Form_Load(false);
    ASSERT_NE(again->findChild<frmMonitor*>("Monitor"), nullptr);
    EXPECT_TRUE(Ui<frmMonitor>(again, "Monitor")->isVisible());
    EXPECT_EQ(Ui<frmMonitor>(again, "Monitor")->geometry(), QRect(110, 120, 640, 360));
    EXPECT_TRUE(Ui<QAction>(again, "mnuViewMonitor")->isChecked());
}

// The on-air block of Preferences: written to the settings on Ok, applied to an open monitor at
// once, read back on the next opening; the password is masked.
TEST_F(OnAirTest, PreferencesKeepTheOnAirSettings) {
    Ui<QAction>(w, "mnuViewMonitor")->trigger();
    auto withPrefs = [&](const std::function<void(frmPrefs&)>& act) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* p = qobject_cast<frmPrefs*>(QApplication::activeModalWidget());
            if (!p)
                return;
            poll.stop();
            seen = true;
            act(*p);
            if (p->isVisible())
                p->reject();
        });
        poll.start();
        Ui<QAction>(w, "mnuOptionsPreferences")->trigger();
        EXPECT_TRUE(seen);
    };
    withPrefs([](frmPrefs& p) {
        EXPECT_EQ(p.spnWarningSeconds->value(), 10);
        EXPECT_EQ(p.txtStreamPassword->echoMode(), QLineEdit::Password);
        p.spnWarningSeconds->setValue(25);
        p.txtNowPlayingFile->setText("/srv/np/now.json");
        p.txtStreamServer->setText("radio.example:8000");
        p.txtStreamMount->setText("/live");
        p.txtStreamUser->setText("source");
        p.txtStreamPassword->setText("pa ss=word");
        QTest::mouseClick(p.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(Ui<frmMonitor>(w, "Monitor")->WarningSeconds, 25);
    const NowPlayingSettings s = ReadNowPlayingSettings(w->SettingsFile());
    EXPECT_EQ(s.file, "/srv/np/now.json");
    EXPECT_EQ(s.server, "radio.example:8000");
    EXPECT_EQ(s.mount, "/live");
    EXPECT_EQ(s.user, "source");
    EXPECT_EQ(s.password, "pa ss=word");
    EXPECT_EQ(ReadINI(w->SettingsFile(), "Monitor", "Warning Seconds", ""), "25");
    withPrefs([](frmPrefs& p) {
        EXPECT_EQ(p.spnWarningSeconds->value(), 25);
        EXPECT_EQ(p.txtStreamPassword->text(), "pa ss=word");
    });

    // Values that would send the title elsewhere, overwrite the settings or read back cut are
    // refused with a message, the dialog stays open and nothing is stored.
    const QByteArray ini = ReadBytes(w->SettingsFile());
    const struct {
        std::function<void(frmPrefs&)> enter;
        QString message;
    } refusals[] = {
        {[](frmPrefs& p) { p.txtStreamServer->setText("radio.example:8000/admin/killsource"); },
         "The stream server is a host and port only, without a path or query."},
        {[](frmPrefs& p) { p.txtStreamUser->setText("dj:evil"); },
         "The stream user name cannot hold \":\"."},
        {[](frmPrefs& p) { p.txtLogPath->setText("/" + QString(253, u'a')); },
         "Log File Path is longer than 253 characters."},
        {[this](frmPrefs& p) { p.txtNowPlayingFile->setText(w->SettingsFile()); },
         w->SettingsFile() +
             ": The name is one of a settings, layout, log, AutoCart or audio file"},
    };
    for (const auto& r : refusals)
        withPrefs([&](frmPrefs& p) {
            r.enter(p);
            p.spnWarningSeconds->setValue(40);
            unexpectedBoxes.expect(r.message, vbOK, QString(), vbExclamation);
            QTest::mouseClick(p.cmdOK, Qt::LeftButton);
            EXPECT_TRUE(p.isVisible()) << r.message.toStdString();
        });
    EXPECT_EQ(ReadBytes(w->SettingsFile()), ini);
}
