// The settings dialogs and the commands that hand over to other programs, used from the main
// window's menus; settings read back from the settings file.
#include "audiofixtures.h"
#include "frmautorecoverprefs.h"
#include "frmprefs.h"

#include "global.h"
#include "msgbox.h"
#include "playerfixture.h"
#include "settings.h"
#include "testenv.h"
#include <QDoubleSpinBox>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Runs a real player window on a fresh home directory and works its menus as an operator would,
// then compares the result with the settings file, the window and the programs or windows that
// were opened. Google Test builds a new fixture for each test, so no setting carries over from one
// test to the next. A dialog is worked inside Use while its menu action is still running, and the
// checks after Use see what the dialog left behind. Opening a dialog a second time shows whether
// the stored settings are read back.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The home has to exist before the player starts, because the player takes its settings
        // from there.
        home = FreshHome();
        w = StartPlayer();
        ini = JoinPath(home, "Jinglox.ini");
    }
    QString Ini(const QString& section, const QString& key) {
        return ReadINI(ini, section, key, "<none>");
    }
    // Opens the dialog through its menu item and lets act work it.
    template <class Dialog> void Use(QAction* item, const std::function<void(Dialog&)>& act) {
        bool seen = false;
        // The handler is registered before the trigger, since the dialog is worked and closed
        // before trigger() returns. The locals captured by reference are therefore still alive
        // when it runs.
        OnNextModal([&](QWidget* modal) {
            auto* d = qobject_cast<Dialog*>(modal);
            // A fatal assertion in a lambda leaves the lambda and not the test, so seen stays
            // false and the check after the trigger fails as well.
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            // If act already closed the dialog with Ok, Cancel or Escape there is nothing left to
            // do; otherwise rejecting it lets the menu action return.
            if (d->isVisible())
                d->reject();
        });
        item->trigger();
        // Without this check a menu item that opens nothing would pass, because none of the
        // expectations in act would have run.
        EXPECT_TRUE(seen);
    }
    QString home, ini;
    std::unique_ptr<frmJinglox> w;
};

// Replaces the text by key events, as an operator would, so the box's validation and edit signals
// take part, which setText would partly bypass. The separate Delete matters for an empty text:
// keyClicks then types nothing and the old value would otherwise stay.
void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

} // namespace

// First opening: the dialog's defaults; ticking "Always start at last position." disables the
// downtime rules.
TEST_F(Dialogs, AutoRecoverDefaultsAndStartAtLast) {
    Use<frmAutoRecoverPrefs>(Ui<QAction>(w, "mnuOptionsAutoRecover"), [](frmAutoRecoverPrefs& d) {
        EXPECT_EQ(d.windowTitle(), "AutoRecover Settings");
        EXPECT_FALSE(d.chkAutoResume->isChecked());
        EXPECT_EQ(d.txtSaveInterval->text(), "20");
        EXPECT_FALSE(d.chkStartAtLast->isChecked());
        EXPECT_EQ(d.txtIgnoreTime->text(), "4");
        EXPECT_TRUE(d.optStop->isChecked());
        EXPECT_TRUE(d.txtIgnoreTime->isEnabled());
        QTest::mouseClick(d.chkStartAtLast, Qt::LeftButton);
        EXPECT_FALSE(d.txtIgnoreTime->isEnabled());
        EXPECT_FALSE(d.frmTimePast->isEnabled());
        EXPECT_FALSE(d.optStartOver->isEnabled());
        // The second click unticks the box again and shows that the rules come back, not just that
        // they can be switched off.
        QTest::mouseClick(d.chkStartAtLast, Qt::LeftButton);
        EXPECT_TRUE(d.optStartOver->isEnabled());
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(Ini("AutoRecover", "AutoResume"), "<none>");
}

// What the operator types is stored in its bounded form.
TEST_F(Dialogs, AutoRecoverBoundedValues) {
    struct Row {
        QString interval, ignore, storedInterval, storedIgnore;
    };
    // The interval is held to 10 to 65: "5", "-30" and "abc" give "10", and "100" gives "65". A
    // value in range is cut to its whole part and stored with a leading blank, so "20.9" gives "
    // 20" and the limit "65" gives " 65". For the ignore time "2.7" becomes " 2" and negative
    // values become "0", while "4", "0" and an empty box are stored as typed.
    for (const Row& r :
         {Row{"5", "2.7", "10", " 2"}, Row{"100", "-1", "65", "0"}, Row{"20.9", "-2.5", " 20", "0"},
          Row{"abc", "4", "10", "4"}, Row{"-30", "", "10", ""}, Row{"65", "0", " 65", "0"}}) {
        SCOPED_TRACE(r.interval.toStdString() + " / " + r.ignore.toStdString());
        // Deleting the file between rows keeps a value stored by the row before from satisfying
        // this one.
        QFile::remove(ini);
        Use<frmAutoRecoverPrefs>(Ui<QAction>(w, "mnuOptionsAutoRecover"),
                                 [&](frmAutoRecoverPrefs& d) {
                                     Type(d.txtSaveInterval, r.interval);
                                     Type(d.txtIgnoreTime, r.ignore);
                                     QTest::mouseClick(d.cmdOK, Qt::LeftButton);
                                 });
        EXPECT_EQ(RawIniValue(ini, "Save Interval"), r.storedInterval);
        EXPECT_EQ(RawIniValue(ini, "Ignore Time"), r.storedIgnore);
    }
}

// Settings written by "&Ok" come back at the next opening; "&Cancel" writes nothing.
TEST_F(Dialogs, AutoRecoverWrittenAndCancelled) {
    Use<frmAutoRecoverPrefs>(Ui<QAction>(w, "mnuOptionsAutoRecover"), [](frmAutoRecoverPrefs& d) {
        QTest::mouseClick(d.chkAutoResume, Qt::LeftButton);
        QTest::mouseClick(d.optStartOver, Qt::LeftButton);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(Ini("AutoRecover", "AutoResume"), "1");
    EXPECT_EQ(Ini("AutoRecover", "Start At Last"), "0");
    EXPECT_EQ(Ini("AutoRecover", "DownTooLong"), "2");
    // The untouched default goes through the same bounding as typed text, hence the leading blank.
    EXPECT_EQ(RawIniValue(ini, "Save Interval"), " 20");
    // Comparing the whole file catches a write to any key, even one that stores the same value in
    // another form.
    const QByteArray before = ReadBytes(ini);
    Use<frmAutoRecoverPrefs>(Ui<QAction>(w, "mnuOptionsAutoRecover"), [](frmAutoRecoverPrefs& d) {
        EXPECT_TRUE(d.chkAutoResume->isChecked());
        EXPECT_TRUE(d.optStartOver->isChecked());
        QTest::mouseClick(d.chkStartAtLast, Qt::LeftButton);
        QTest::mouseClick(d.optStartAtLast, Qt::LeftButton);
        // Escape rejects a QDialog just as its Cancel button would, so the clicks before it must
        // leave no trace.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(ReadBytes(ini), before);

    // A choice the dialog does not know selects no option and is stored empty.
    WriteINI(ini, "AutoRecover", "DownTooLong", "9");
    Use<frmAutoRecoverPrefs>(Ui<QAction>(w, "mnuOptionsAutoRecover"), [](frmAutoRecoverPrefs& d) {
        EXPECT_FALSE(d.optStop->isChecked() || d.optStartOver->isChecked() ||
                     d.optStartAtLast->isChecked());
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(Ini("AutoRecover", "DownTooLong"), "");
}

// First opening with no settings file shows the defaults.
TEST_F(Dialogs, PreferencesDefaults) {
    // The player is already running by now, so the values shown below are what the dialog falls
    // back to when it finds no file.
    QFile::remove(ini);
    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [&](frmPrefs& d) {
        EXPECT_EQ(d.windowTitle(), "Jinglox Preferences");
        EXPECT_EQ(d.txtLogViewer->text(), "notepad");
        EXPECT_EQ(d.txtLogPath->text(), JoinPath(home, "Logs"));
        // The default editor is looked for beside the running executable, which here is the test
        // program.
        EXPECT_EQ(d.txtAutoCartEditorPath->text(),
                  JoinPath(QCoreApplication::applicationDirPath(), "sequara"));
        EXPECT_EQ(d.txtAutoCartTitle->text(), "&Auto Cart");
        EXPECT_EQ(d.txtCart3Title->text(), "Cart &3");
        EXPECT_TRUE(d.chkWaveDir->isChecked());
        for (QCheckBox* c : {d.chkLogging, d.chkWindowSize, d.chkShowPaths, d.chkStartSelectedFile,
                             d.chkContAutoSeq})
            EXPECT_FALSE(c->isChecked()) << c->text().toStdString();
    });
}

// The sound settings: defaults shown, written on Ok and in force for the window at once.
TEST_F(Dialogs, PreferencesSound) {
    // A measured file: the list editor shows the gain it gets from the programme target.
    const QString tone = MakeToneWav(TempDir(), "tone.wav", {{2, -20}}, 44100);
    // Takes the number between "gain " and the next blank: a text holding "gain 2.0 dB" would give
    // 2.0. Without the word the result is 0, which looks like a real gain, so it must not be
    // called before the text holds one.
    const auto gainOf = [&] {
        return w->LoudnessTextFor(tone, false).section("gain ", 1).section(' ', 0, 0).toDouble();
    };
    // The file is measured in the background, so the gain appears some time after the first
    // request; the limit is generous for slow machines.
    ASSERT_TRUE(WaitUntil([&] { return w->LoudnessTextFor(tone, false).contains("gain"); }, 30000));
    const double before = gainOf();
    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [](frmPrefs& d) {
        EXPECT_TRUE(d.chkLoudness->isChecked());
        EXPECT_EQ(d.spnProgrammeTarget->value(), -18);
        EXPECT_EQ(d.spnCartsTarget->value(), -16);
        EXPECT_EQ(d.spnTruePeakCeiling->value(), -1);
        EXPECT_TRUE(d.chkCuePoints->isChecked());
        EXPECT_FALSE(d.chkSegue->isChecked());
        EXPECT_EQ(d.spnSilenceTime->value(), 15);
        d.spnProgrammeTarget->setValue(-23);
        QTest::mouseClick(d.chkSegue, Qt::LeftButton);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(Ini("Sound", "Programme Target"), "-23");
    EXPECT_EQ(Ini("Sound", "Segue"), "1");
    // Moving the target from -18 to -23 lowers the gain by the same 5. The tolerance covers two
    // readings that are each rounded to a tenth, 0.05 + 0.05 at worst. The player was not
    // restarted, so the new target is already in force.
    EXPECT_NEAR(gainOf(), before - 5, 0.11);
}

// Satellite presets: cancelled they change nothing; confirmed they relabel lists and menus.
TEST_F(Dialogs, PreferencesTitlePresets) {
    const QByteArray before = ReadBytes(ini);
    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [](frmPrefs& d) {
        // The preset button fills the title boxes and nothing else; storing and relabelling wait
        // for Ok.
        QTest::mouseClick(d.cmdSatDefaults, Qt::LeftButton);
        EXPECT_EQ(d.txtAutoCartTitle->text(), "&Commercial Break");
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ReadBytes(ini), before);
    EXPECT_EQ(Ui<QLabel>(w, "lblAutoCart")->text(), "&Auto Cart:");

    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [](frmPrefs& d) {
        QTest::mouseClick(d.cmdSatDefaults, Qt::LeftButton);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    // List labels carry the title with a colon added, menu items the bare title; the ampersand
    // marks the access key in both.
    EXPECT_EQ(Ui<QLabel>(w, "lblAutoCart")->text(), "&Commercial Break:");
    EXPECT_EQ(Ui<QLabel>(w, "lblCart1")->text(), "&Magic Call:");
    EXPECT_EQ(Ui<QLabel>(w, "lblCart2")->text(), "&Top of The Hour:");
    EXPECT_EQ(Ui<QLabel>(w, "lblCart3")->text(), "&Liners:");
    EXPECT_EQ(Ui<QAction>(w, "mnuEditCart2")->text(), "&Top of The Hour");
    EXPECT_EQ(Ui<QAction>(w, "mnuPlayCart3")->text(), "&Liners");
    EXPECT_EQ(Ini("Titles", "Autocart"), "&Commercial Break");
    EXPECT_EQ(Ini("Titles", "Cart 1"), "&Magic Call");

    // The opening after Ok must show the stored presets, and the defaults button must bring the
    // first titles back the same way.
    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [](frmPrefs& d) {
        EXPECT_EQ(d.txtCart1Title->text(), "&Magic Call");
        QTest::mouseClick(d.cmdDefaults, Qt::LeftButton);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(Ui<QLabel>(w, "lblCart1")->text(), "Cart &1:");
}

// The options take effect at once and are written as "1" and "0".
TEST_F(Dialogs, PreferencesOptions) {
    // The width before any change is the yardstick: the box has to grow for the longer "Loop" text
    // and return to exactly this width later.
    const int narrow = Ui<QCheckBox>(w, "chkAutoSeq")->width();
    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [](frmPrefs& d) {
        // Each click flips a default, so chkWaveDir goes from on to off and the other four from
        // off to on. chkWindowSize is left alone, yet its "0" is expected in the file too, as Ok
        // writes untouched options as well.
        for (QCheckBox* c :
             {d.chkLogging, d.chkWaveDir, d.chkShowPaths, d.chkStartSelectedFile, d.chkContAutoSeq})
            QTest::mouseClick(c, Qt::LeftButton);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(DeckOf(w)->LoggingOn);
    EXPECT_TRUE(DeckOf(w)->StartWithSelected);
    EXPECT_TRUE(DeckOf(w)->ContinuousAutoSeq);
    EXPECT_TRUE(Ui<QAction>(w, "mnuViewShowPaths")->isChecked());
    EXPECT_EQ(Ui<QCheckBox>(w, "chkAutoSeq")->text(), "Auto Seque&nce - Loop");
    EXPECT_GT(Ui<QCheckBox>(w, "chkAutoSeq")->width(), narrow);
    EXPECT_EQ(Ini("Options", "Logging"), "1");
    EXPECT_EQ(Ini("Options", "RememberWaveDir"), "0");
    EXPECT_EQ(Ini("Options", "RememberSize"), "0");
    EXPECT_EQ(Ini("Options", "ShowPaths"), "1");
    EXPECT_EQ(Ini("Options", "Start With Selected File"), "1");
    EXPECT_EQ(Ini("Options", "Continuous AutoSequence"), "1");

    // Only two options are taken back, which checks that switching off takes effect at once just
    // as switching on does.
    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [](frmPrefs& d) {
        EXPECT_TRUE(d.chkContAutoSeq->isChecked());
        QTest::mouseClick(d.chkContAutoSeq, Qt::LeftButton);
        QTest::mouseClick(d.chkLogging, Qt::LeftButton);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_EQ(Ui<QCheckBox>(w, "chkAutoSeq")->text(), "Auto Seque&nce");
    EXPECT_EQ(Ui<QCheckBox>(w, "chkAutoSeq")->width(), narrow);
    EXPECT_FALSE(DeckOf(w)->ContinuousAutoSeq);
    EXPECT_FALSE(DeckOf(w)->LoggingOn);
}

// The "..." buttons: a program picked goes into its box, a cancel leaves it; a chosen log
// directory is stored with its trailing separator.
TEST_F(Dialogs, PreferencesBrowse) {
    const QString dir = TempDir();
    const QString viewer = JoinPath(dir, "viewer");
    ScriptedDialogs dialogs;
    // The answers are used up in order, an empty one standing for a cancelled dialog, so the three
    // clicks below must keep this order.
    dialogs.answer(viewer).answer("").answer(dir);
    Use<frmPrefs>(Ui<QAction>(w, "mnuOptionsPreferences"), [&](frmPrefs& d) {
        QTest::mouseClick(d.cmdBrowseLogViewer, Qt::LeftButton);
        EXPECT_EQ(d.txtLogViewer->text(), viewer);
        const QString editor = d.txtAutoCartEditorPath->text();
        QTest::mouseClick(d.cmdBrowseEditor, Qt::LeftButton);
        EXPECT_EQ(d.txtAutoCartEditorPath->text(), editor);
        QTest::mouseClick(d.cmdBrowseLogPath, Qt::LeftButton);
        EXPECT_EQ(d.txtLogPath->text(), dir + "/");
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    // The titles show that each button opened its own dialog, and that the cancelled one was
    // really asked.
    EXPECT_EQ(dialogs.titles,
              QStringList({"Locate Log Viewer", "Locate AutoCart Editor", "Select Directory"}));
    EXPECT_EQ(Ini("Logs", "Path"), dir + "/");
    EXPECT_EQ(Ini("Logs", "Viewer"), viewer);
}

// The editor gets the loaded file's path as one argument, blanks and all, also when its own
// path holds blanks and quotes; with no file loaded it gets none.
TEST_F(Dialogs, EditCurrentAutoCartFile) {
    const QString dir = JoinPath(TempDir(), "my tools");
    QDir().mkpath(dir);
    const QString editor = JoinPath(dir, "fake \"editor\"");
    const QString out = JoinPath(dir, "args.txt");
    WriteBytes(
        editor,
        QString("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '%1'\n").arg(out).toUtf8());
    // A newly written file is not executable, and without this bit the script could not be
    // started.
    QFile::setPermissions(editor, QFile::permissions(editor) | QFile::ExeOwner);
    WriteINI(ini, "Accessories", "AutoCart Editor", editor);

    Ui<QAction>(w, "mnuEditACRFile")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out); }));
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(out) == ""; }));

    // The first run's output has to go, or the checks below could read it in place of the second
    // run's.
    QFile::remove(out);
    // Blanks and a semicolon would break the name apart, or run a second command, if the path went
    // through a shell command line.
    const QString acr = JoinPath(dir, "Morning Show; rm -rf x.acr");
    WriteBytes(acr, "[Jinglox AutoCart File]\r\n[Group 1]\r\n/x/a.wav\r\n\r\n[End]\r\n");
    w->LoadAutoCart(acr);
    // With no file loaded the editor would get no argument, so a failed load has to stop the test
    // here.
    ASSERT_EQ(AutoCartShown(w), acr);
    Ui<QAction>(w, "mnuEditACRFile")->trigger();
    // The file exists, still empty, before the script has written to it, so the wait is for the
    // finished line and not for the file.
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(out).endsWith("\n"); }));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(out)), "[" + acr + "]\n");
}

// An editor that cannot be started is reported; the player carries on.
TEST_F(Dialogs, EditorMissing) {
    WriteINI(ini, "Accessories", "AutoCart Editor", JoinPath(TempDir(), "no-such-editor"));
    ScriptedBoxes boxes;
    // The expected box is set up before the trigger, because the message appears while the menu
    // action is being carried out.
    boxes.expect("Error executing program!\r\nError # 53\r\nFile not found", vbOK, QString(),
                 vbExclamation);
    Ui<QAction>(w, "mnuEditACRFile")->trigger();
}

// Help > Contents and F1 open the player's guide in the help window, which opens over the
// player and whole on the screen also when the player stands in a corner of it.
TEST_F(Dialogs, HelpContents) {
    // The guide text looked for below comes from this copy, as a fresh home starts without one.
    QFile::copy(JoinPath(JINGLOX_BIN_DIR, "Jinglox.hlp"), JoinPath(home, "Jinglox.hlp"));
    w->show();
    w->activateWindow();
    // A shortcut such as F1 is matched against the active window, so the key press would be lost
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const QRect screen = w->screen()->availableGeometry();
    // QRect::right() is the last column inside the rectangle, hence the + 1. On a screen with
    // columns 0 to 1919, a frame 400 wide goes to 1520 and ends exactly at 1919.
    w->move(screen.right() - w->frameGeometry().width() + 1,
            screen.bottom() - w->frameGeometry().height() + 1);
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "F1" : "Help > Contents");
        if (byKey)
            QTest::keyClick(w.get(), Qt::Key_F1);
        else
            Ui<QAction>(w, "mnuHelpContents")->trigger();
        QTextBrowser* help = nullptr;
        // Hidden browsers are skipped, so a help window closed in the first round but not yet
        // deleted is not taken for the new one.
        ASSERT_TRUE(WaitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QTextBrowser*>(top); b && b->isVisible())
                    help = b;
            return help != nullptr;
        }));
        EXPECT_TRUE(help->toPlainText().contains("Recovery after a crash or a power cut"));
        // Over its owner in the corner, as near to it as the screen allows.
        const QRect frame = help->frameGeometry();
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // Being whole on the screen is not enough, since a centred window would be too; the help
        // window must also end within 40 pixels of the corner its owner stands in.
        EXPECT_GE(frame.right(), screen.right() - 40) << frame.right();
        EXPECT_GE(frame.bottom(), screen.bottom() - 40) << frame.bottom();
        // QPointer turns null if the window deletes itself on closing, so the wait accepts a
        // deleted window as well as a hidden one without touching freed memory. The window must be
        // gone before the F1 round looks for its own.
        QPointer<QTextBrowser> closing = help;
        help->close();
        ASSERT_TRUE(WaitUntil([&] { return !closing || !closing->isVisible(); }));
    }
}

// Help > About shows the About box modally.
TEST_F(Dialogs, HelpAbout) {
    bool shown = false;
    // Accepting the box from inside the handler ends its modal loop, without which the trigger
    // below would not return.
    OnNextModal([&](QWidget* modal) {
        shown = true;
        static_cast<QDialog*>(modal)->accept();
    });
    Ui<QAction>(w, "mnuHelpAbout")->trigger();
    EXPECT_TRUE(shown);
}
