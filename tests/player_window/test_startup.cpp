// Start-up modes, the settings read at start and written at exit, the window's shortcuts and
// resize rules.
#include "player_fixture.h"

#include "global.h"
#include "settings.h"
#include "statusbar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

namespace {

QString Ini(const Player& p) {
    return p.Path("Jinglox.ini");
}
QString AutoSave(const Player& p) {
    return p.Path("~AUTOSAV.LYT");
}

QByteArray LayoutWithCart1(const QString& entry) {
    return "[Header]\r\nType=Jinglox Layout File\r\n[Cart1]\r\nFile0=" + entry.toUtf8() +
           "\r\n[Options]\r\nAutoSequence=True\r\n";
}

} // namespace

// First start: no settings, no autosaved layout. Defaults apply and a fresh ~AUTOSAV.LYT
// without the shut-down marker is left behind.
TEST(PlayerStartup, FirstStartUsesDefaultsAndWritesAutosave) {
    Player p;
    EXPECT_EQ(p->windowTitle(), "Jinglox");
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(1), "Ready.");
    EXPECT_FALSE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
    EXPECT_EQ(Ui<QCheckBox>(p, "chkAutoSeq")->text(), "Auto Seque&nce");
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCart")->text(), "&Auto Cart:");
    EXPECT_EQ(Ui<QLabel>(p, "lblCart3")->text(), "Cart &3:");
    EXPECT_EQ(Ui<QAction>(p, "mnuPlayCart2")->text(), "Cart &2");
    EXPECT_EQ(p->SettingsFile(), Ini(p));
    EXPECT_EQ(DeckOf(p)->ResumeFile, p.Path("~autores.ini"));
    EXPECT_EQ(DeckOf(p)->LogDir, p.Path("Logs"));
    EXPECT_EQ(p->WaveDir, p.home);
    EXPECT_FALSE(DeckOf(p)->LoggingOn);
    EXPECT_FALSE(DeckOf(p)->ContinuousAutoSeq);
    EXPECT_FALSE(DeckOf(p)->StartWithSelected);
    EXPECT_EQ(AutoCartShown(p), "");
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->count(), 0);
    // Names only by default.
    EXPECT_FALSE(Ui<QAction>(p, "mnuViewShowPaths")->isChecked());
    EXPECT_TRUE(Ui<QListWidget>(p, "lstAutoCart")->isHidden());
    EXPECT_FALSE(Ui<QListWidget>(p, "lstAutoCartNoPath")->isHidden());
    for (QTimer* t : {DeckOf(p)->tmrCountDown, DeckOf(p)->tmrScrollDelay, DeckOf(p)->tmrAutoResume})
        EXPECT_FALSE(t->isActive());
    EXPECT_EQ(DeckOf(p)->tmrCountDown->interval(), 250);
    EXPECT_EQ(DeckOf(p)->tmrScrollDelay->interval(), 1000);
    EXPECT_TRUE(Ui<QTimer>(p, "tmrAutoSave")->isSingleShot());
    // A save interval of 0 never fires.
    EXPECT_EQ(DeckOf(p)->tmrAutoResume->interval(), std::numeric_limits<int>::max());

    ASSERT_TRUE(FileExists(AutoSave(p)));
    EXPECT_EQ(ReadINI(AutoSave(p), "Header", "Type", ""), "Jinglox Layout File");
    EXPECT_EQ(ReadINI(AutoSave(p), "Header", "NormalShutDown", "absent"), "absent");
}

// A normal exit writes the marker and AutoSequence; the next start then loads AUTOEXEC.LYT when
// there is one, and nothing otherwise, even though ~AUTOSAV.LYT holds the last set-up.
// Saves killed half way left their temporary files in the program directory: the next start
// removes them and nothing else.
TEST(PlayerStartup, LeftoversOfKilledSavesRemoved) {
    const QString home = FreshHome();
    const QStringList leftovers = {"~autores.ini.Ab12Cd", "~AUTOSAV.LYT.x9Y8z7",
                                   "Jinglox.ini.QWERTY", "Favorite.dir.a1b2c3"};
    for (const QString& name : leftovers + QStringList{"notes.txt", "Jinglox.ini.bak"})
        WriteBytes(home + "/" + name, "x");
    Player p(true, home);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(p.Path(name))) << qPrintable(name);
    EXPECT_TRUE(QFile::exists(p.Path("notes.txt")));
    EXPECT_TRUE(QFile::exists(p.Path("Jinglox.ini.bak")));
}

TEST(PlayerStartup, NormalExitThenStartLoadsAutoexecOnly) {
    const QString home = FreshHome();
    {
        Player p(true, home);
        WriteBytes(p.Path("AUTOEXEC.LYT"), LayoutWithCart1("/a/from-autoexec.wav"));
        Ui<QListWidget>(p, "lstCart2")->addItem("/a/in-autosave.wav");
        Ui<QListWidget>(p, "lstCart2NoPath")->addItem("in-autosave.wav");
        p->SaveLayout(AutoSave(p));
        Ui<QCheckBox>(p, "chkAutoSeq")->click();
        Ui<QAction>(p, "mnuFileExit")->trigger();
        EXPECT_EQ(p.exits, 1);
        EXPECT_TRUE(p->Exiting);
        EXPECT_EQ(ReadINI(AutoSave(p), "Header", "NormalShutDown", ""), "True");
        EXPECT_EQ(ReadINI(AutoSave(p), "Cart2", "File0", ""), "/a/in-autosave.wav");
        EXPECT_EQ(ReadINI(Ini(p), "Options", "AutoSequence", ""), "True");
    }
    {
        Player p(true, home);
        EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstCart1")),
                  QStringList{"/a/from-autoexec.wav"});
        EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstCart1NoPath")),
                  QStringList{"from-autoexec.wav"});
        EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->count(), 0);
        EXPECT_TRUE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
        // The marker is gone once start-up has finished.
        EXPECT_EQ(ReadINI(AutoSave(p), "Header", "NormalShutDown", "absent"), "absent");
        p->close(); // closing the window is a normal exit too
        EXPECT_EQ(p.exits, 1);
    }
    QFile::remove(home + "/AUTOEXEC.LYT");
    {
        Player p(true, home);
        EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->count(), 0);
        EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->count(), 0);
    }
}

// After an abnormal end (no marker) the autosaved layout is restored.
TEST(PlayerStartup, CrashModeRestoresAutosavedLayout) {
    const QString home = FreshHome();
    WriteBytes(home + "/~AUTOSAV.LYT", LayoutWithCart1("/a/restored.wav"));
    WriteBytes(home + "/AUTOEXEC.LYT", LayoutWithCart1("/a/not-this.wav"));
    Player p(true, home);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstCart1")), QStringList{"/a/restored.wav"});
    EXPECT_TRUE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
    EXPECT_TRUE(p->isVisible()); // shown before AutoResume
}

// Any marker text other than "True" and "False" loads nothing.
TEST(PlayerStartup, UnknownMarkerLoadsNothing) {
    const QString home = FreshHome();
    WriteBytes(
        home + "/~AUTOSAV.LYT",
        LayoutWithCart1("/a/x.wav").replace("[Header]\r\n", "[Header]\r\nNormalShutDown=true\r\n"));
    WriteBytes(home + "/AUTOEXEC.LYT", LayoutWithCart1("/a/y.wav"));
    Player p(true, home);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->count(), 0);
}

// The options read at start, with their exact and case-sensitive comparisons.
TEST(PlayerStartup, OptionsAndTitlesAreApplied) {
    const QString home = FreshHome();
    WriteBytes(home + "/Jinglox.ini", "[Options]\r\nAutoSequence=true\r\nLogging=1\r\n"
                                      "Continuous AutoSequence=1\r\nStart With Selected File=1\r\n"
                                      "ShowPaths=1\r\nRememberWaveDir=1\r\nWaveDir=/spots\r\n"
                                      "[Logs]\r\nPath=/var/log/radio\r\n"
                                      "[AutoRecover]\r\nSave Interval=30\r\n"
                                      "[Titles]\r\nAutocart=&Breaks\r\nCart 2=&Jingles\r\n"
                                      "Cart 3=<News> & <Sport>\r\n");
    Player p(true, home);
    EXPECT_FALSE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
    EXPECT_TRUE(DeckOf(p)->LoggingOn);
    EXPECT_TRUE(DeckOf(p)->ContinuousAutoSeq);
    EXPECT_TRUE(DeckOf(p)->StartWithSelected);
    EXPECT_EQ(p->WaveDir, "/spots");
    EXPECT_EQ(DeckOf(p)->LogDir, "/var/log/radio");
    EXPECT_EQ(DeckOf(p)->tmrAutoResume->interval(), 30000);
    EXPECT_TRUE(Ui<QAction>(p, "mnuViewShowPaths")->isChecked());
    EXPECT_FALSE(Ui<QListWidget>(p, "lstCart3")->isHidden());
    EXPECT_TRUE(Ui<QListWidget>(p, "lstCart3NoPath")->isHidden());
    EXPECT_EQ(Ui<QCheckBox>(p, "chkAutoSeq")->text(), "Auto Seque&nce - Loop");
    const int listRight = PixelsToTwips(Ui<QListWidget>(p, "lstAutoCart")->geometry().right() + 1);
    EXPECT_NEAR(PixelsToTwips(Ui<QCheckBox>(p, "chkAutoSeq")->x()), listRight - 1900, 30);
    EXPECT_NEAR(PixelsToTwips(Ui<QCheckBox>(p, "chkAutoSeq")->width()), 2100, 30);
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCart")->text(), "&Breaks:");
    EXPECT_EQ(Ui<QAction>(p, "mnuEditAutoCart")->text(), "&Breaks");
    EXPECT_EQ(Ui<QAction>(p, "mnuPlayAutoCart")->text(), "&Breaks");
    EXPECT_EQ(Ui<QLabel>(p, "lblCart2")->text(), "&Jingles:");
    EXPECT_EQ(Ui<QLabel>(p, "lblCart1")->text(), "Cart &1:");
    // A title is text, never markup: one that looks like a tag is shown as typed.
    EXPECT_EQ(Ui<QLabel>(p, "lblCart3")->text(), "<News> & <Sport>:");
    EXPECT_EQ(Ui<QLabel>(p, "lblCart3")->textFormat(), Qt::PlainText);
}

// The group selector stands after the AutoCart list's title, so a long title is not hidden
// under it; a title too long for the room before the AutoSequence box is cut there and shown
// whole in its tool tip, and whole again once the window is wide enough. The preferences
// re-place both through the resize rules.
TEST(PlayerStartup, LongAutoCartTitleIsNotHiddenUnderTheGroupSelector) {
    const QString home = FreshHome();
    WriteBytes(home + "/Jinglox.ini", "[Titles]\r\nAutocart=&Commercial Break\r\n");
    Player p(true, home);
    const struct {
        const char* title;
        int width; // of the window, in twips
        bool whole;
    } cases[] = {
        {"&Commercial Break", 9000, true},
        {"&Commercial Break", 7665, false}, // the design width has no room for it
        {"&Commercial Break and Station Promotions of the Morning", 9000, false},
        {"&Auto Cart", 7665, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.width));
        Ui<QLabel>(p, "lblAutoCart")->setText(QString(c.title) + ":");
        p->resize(TwipsToPixels(c.width - 120), p->height());
        p->Form_Resize();
        QLabel* label = Ui<QLabel>(p, "lblAutoCart");
        const int textRight = label->x() + qMin(label->sizeHint().width(), label->width());
        EXPECT_LE(textRight, Ui<QComboBox>(p, "cboGroupNum")->x());
        EXPECT_LE(Ui<QComboBox>(p, "cboGroupNum")->geometry().right(),
                  Ui<QCheckBox>(p, "chkAutoSeq")->x());
        EXPECT_EQ(label->width() >= label->sizeHint().width(), c.whole);
        EXPECT_EQ(label->toolTip(), c.whole ? QString() : QString(c.title).remove('&'));
    }
    // The usual title leaves the selector at its design place.
    EXPECT_NEAR(PixelsToTwips(Ui<QComboBox>(p, "cboGroupNum")->x()), 1000, 30);
}

// Save Interval outside 0..65535 ms keeps the timer's design interval.
TEST(PlayerStartup, SaveIntervalOutOfRangeKeepsTenSeconds) {
    const QString home = FreshHome();
    WriteBytes(home + "/Jinglox.ini", "[AutoRecover]\r\nSave Interval=100\r\n");
    Player p(true, home);
    EXPECT_EQ(DeckOf(p)->tmrAutoResume->interval(), 10000);
}

// Size and WaveDir are remembered only when asked for; a minimised window keeps the old values.
TEST(PlayerStartup, RememberedSizeIsReadAndWritten) {
    const QString home = FreshHome();
    WriteBytes(home + "/Jinglox.ini", "[Options]\r\nRememberSize=1\r\nHeight=7500\r\n"
                                      "Width=9000\r\nRememberWaveDir=1\r\n");
    {
        Player p(true, home);
        EXPECT_NEAR(PixelsToTwips(p->width()) + 120, 9000, 30);
        p->WaveDir = "/new/spots";
        p->SaveAndExit();
        // Written with the blank of the sign position, as the numeric reading expects.
        const QByteArray ini = ReadBytes(home + "/Jinglox.ini");
        EXPECT_TRUE(ini.contains("\r\nHeight= 75")) << ini.toStdString();
        EXPECT_TRUE(ini.contains("\r\nWidth= 90")) << ini.toStdString();
        EXPECT_TRUE(ini.contains("\r\nWindowState= 0\r\n")) << ini.toStdString();
        EXPECT_NEAR(Val(ReadINI(home + "/Jinglox.ini", "Options", "Height", "")), 7500, 30);
        EXPECT_NEAR(Val(ReadINI(home + "/Jinglox.ini", "Options", "Width", "")), 9000, 30);
        EXPECT_EQ(ReadINI(home + "/Jinglox.ini", "Options", "WaveDir", ""), "/new/spots");
    }
    WriteINI(home + "/Jinglox.ini", "Options", "Width", "8000");
    {
        Player p(true, home);
        p->show();
        p->showMinimized();
        p->SaveAndExit();
        EXPECT_EQ(ReadINI(home + "/Jinglox.ini", "Options", "Width", ""), "8000");
    }
}

// Smaller than 7260 x 6400 twips snaps back; the controls follow the rules.
TEST(PlayerStartup, ResizeRules) {
    Player p;
    p->show();
    QCoreApplication::processEvents();
    p->resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(PixelsToTwips(p->width()) + 120, 7260 - 15);
    p->resize(TwipsToPixels(12000 - 120), p->height() + TwipsToPixels(3000));
    QCoreApplication::processEvents();
    const int W = PixelsToTwips(p->width()) + 120;
    EXPECT_NEAR(PixelsToTwips(Ui<QListWidget>(p, "lstAutoCart")->width()), 0.472 * W, 20);
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->geometry(),
              Ui<QListWidget>(p, "lstAutoCartNoPath")->geometry());
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->geometry(),
              Ui<QListWidget>(p, "lstCart2NoPath")->geometry());
    EXPECT_NEAR(PixelsToTwips(Ui<QListWidget>(p, "lstCart1")->x()), 0.517 * W, 20);
    EXPECT_EQ(Ui<QPushButton>(p, "cmdPause")->x(), Ui<QPushButton>(p, "cmdCart3Edit")->x());
    EXPECT_EQ(Ui<QPushButton>(p, "cmdStop")->x(), Ui<QPushButton>(p, "cmdCart3Play")->x());
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->height(), Ui<QListWidget>(p, "lstCart3")->height());
    EXPECT_EQ(Ui<QScrollBar>(p, "scrlSoundFile")->width(),
              Ui<QListWidget>(p, "lstAutoCart")->width());
    // The status panels share the window's width and never widen it.
    EXPECT_LE(Ui<StatusBar>(p, "StatusBar1")->minimumSizeHint().width(), p->width());
    EXPECT_NEAR(Ui<StatusBar>(p, "StatusBar1")->panelWidth(1),
                1.5 * Ui<StatusBar>(p, "StatusBar1")->panelWidth(2), 2);
    // Everything fits inside the central area.
    const QRect area = p->centralWidget()->rect();
    for (QWidget* w : {static_cast<QWidget*>(Ui<QPushButton>(p, "cmdStop")),
                       static_cast<QWidget*>(Ui<QScrollBar>(p, "scrlSoundFile")),
                       static_cast<QWidget*>(Ui<QLabel>(p, "lblTimeRemain"))})
        EXPECT_TRUE(area.contains(w->geometry())) << w->metaObject()->className();
}

// Window-level shortcuts reach their menu items while a list or the group selector has the focus:
// Ctrl+C clears the layout instead of copying, Ctrl+W switches Show Paths.
TEST(PlayerStartup, ShortcutsWorkWhileAListHasFocus) {
    Player p;
    Ui<QListWidget>(p, "lstCart1NoPath")->addItem("a.wav");
    Ui<QListWidget>(p, "lstCart1")->addItem("/x/a.wav");
    p->show();
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.w.get()));
    for (QWidget* focus : {static_cast<QWidget*>(Ui<QListWidget>(p, "lstCart1NoPath")),
                           static_cast<QWidget*>(Ui<QComboBox>(p, "cboGroupNum"))}) {
        focus->setFocus();
        {
            ScriptedBoxes boxes;
            boxes.expect("Clear Layout - Are you sure?", vbNo, "Clear Layout",
                         vbYesNo | vbQuestion | vbDefaultButton2);
            QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        }
        const bool before = Ui<QAction>(p, "mnuViewShowPaths")->isChecked();
        QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
        EXPECT_NE(Ui<QAction>(p, "mnuViewShowPaths")->isChecked(), before);
    }
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->count(), 1);
    // Typing into the group selector changes nothing.
    Ui<QComboBox>(p, "cboGroupNum")->setEditText("3");
    QTest::keyClicks(Ui<QComboBox>(p, "cboGroupNum"), "75");
    QTest::keyClick(Ui<QComboBox>(p, "cboGroupNum"), Qt::Key_Backspace);
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->currentText(), "3");
}

// A file named on the command line that cannot be taken: the operator is told why and nothing
// loads. A layout waits for every list to stop, an AutoCart file only for the AutoCart list.
TEST(PlayerStartup, CommandLineFileRefused) {
    const QString dir = TempDir();
    const QString acr = WriteAcr(dir + "/show.acr", {{"/m/a.wav"}});
    const QString layout = dir + "/studio.lyt";
    WriteBytes(layout, "[Header]\r\nType=Jinglox Layout File\r\n[Cart1]\r\nFile0=/j/x.wav\r\n");
    WriteBytes(dir + "/notes.acr", "shopping list\r\n");
    const QString playing = "You can't do this while Jinglox is playing!\r\n"
                            "Try again when it is not playing.";
    struct Case {
        QString path, playingList, box;
        int style;
    };
    for (const Case& c : {
             Case{dir + "/gone.acr", "", "File not found:\r\n" + dir + "/gone.acr", vbExclamation},
             Case{dir + "/notes.acr", "", "Not a valid Jinglox AutoCart File!", vbExclamation},
             Case{acr, "autocart", playing, vbInformation},
             Case{layout, "cart1", playing, vbInformation},
         }) {
        SCOPED_TRACE(c.path.toStdString());
        Player p;
        DeckOf(p)->PlayingList = c.playingList;
        {
            ScriptedBoxes boxes;
            boxes.expect(c.box, vbOK, QString(), c.style);
            p->OpenFile(c.path);
        }
        EXPECT_EQ(AutoCartShown(p), "");
        EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->count(), 0);
    }
    // A cart that plays does not keep an AutoCart file out.
    Player p;
    DeckOf(p)->PlayingList = "cart2";
    p->OpenFile(acr);
    EXPECT_NE(AutoCartShown(p), "");
    EXPECT_EQ(Ui<QLabel>(p, "lblFileName")->text(), acr);
}
