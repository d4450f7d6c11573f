// The editor's window: start-up and its settings, the command line, layout, preferences,
// favourites, the preview player, and the about box.
#include "audiofixtures.h"
#include "editorfixture.h"
#include "frmfavorites.h"
#include "global.h"
#include "sequara_frmabout.h"
#include "sequara_frmprefs.h"
#include "settings.h"
#include "statusbar.h"
#include "version.h"
#include "wavecontrol.h"

#include "mp3control.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>

namespace {
const QString Title = "AutoCart Editor";

QSize SizeInTwips(const QWidget* w) {
    return {PixelsToTwips(w->width()), PixelsToTwips(w->height())};
}
} // namespace

// First start without a settings file: at least the smallest size, names only, the program
// directory in the file list; the Preferences dialog shows its own defaults. Cancel writes
// nothing, OK writes every key.
TEST(Window, FirstStartAndPreferences) {
    const QString home = FreshHome();
    MakeWav(home, "jingle.wav", 0.2, 8000, 1);
    Editor e;
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - Untitled");
    EXPECT_GE(SizeInTwips(e.w.get()).width(), 6765);
    EXPECT_GE(SizeInTwips(e.w.get()).height(), 4200);
    EXPECT_TRUE(e->lstGroupNoPath->isVisible());
    EXPECT_FALSE(e->lstGroup->isVisible());
    EXPECT_FALSE(e->mnuViewShowPaths->isChecked());
    EXPECT_EQ(Entries(e->File1), QStringList({"jingle.wav"}));
    EXPECT_EQ(e->StatusBar1->panelText(1), home);
    EXPECT_EQ(e->StatusBar1->panelText(2), "Ready.");
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1"}));
    EXPECT_EQ(e->DefaultDir, home);

    WhenModal<Sequara::frmPrefs>([&](Sequara::frmPrefs* p) {
        EXPECT_EQ(p->windowTitle(), "Preferences");
        EXPECT_EQ(p->txtDefaultDir->text(), home);
        EXPECT_FALSE(p->chkSaveDir->isChecked());
        EXPECT_FALSE(p->chkSaveSize->isChecked());
        EXPECT_TRUE(p->chkShowPaths->isChecked());
        p->chkSaveDir->click();
        Click(p->cmdCancel);
    });
    e->mnuFilePreferences->trigger();
    EXPECT_FALSE(QFile::exists(home + "/Sequara.ini"));

    const QString shows = TempDir();
    WhenModal<Sequara::frmPrefs>([&](Sequara::frmPrefs* p) {
        {
            ScriptedDialogs dialogs;
            dialogs.answer(shows);
            Click(p->cmdBrowseforACRDir);
        }
        EXPECT_EQ(p->txtDefaultDir->text(), shows + "/");
        QTest::mouseClick(p->chkSaveSize, Qt::LeftButton);
        Click(p->cmdOK);
    });
    e->mnuFilePreferences->trigger();
    EXPECT_EQ(ReadBytes(home + "/Sequara.ini"),
              ("[General]\r\nSaveDir=0\r\nSaveSize=1\r\nShowPaths=1\r\nDefault Dir=" + shows +
               "/\r\n[Audio]\r\nPreview=\r\n")
                  .toUtf8());
    EXPECT_EQ(e->DefaultDir, shows + "/");
    EXPECT_FALSE(e->lstGroup->isVisible()); // Show Paths takes effect at the next start

    Editor again;
    EXPECT_TRUE(again->lstGroup->isVisible());
    EXPECT_TRUE(again->mnuViewShowPaths->isChecked());
    again->mnuViewShowPaths->trigger(); // View switches now, without storing
    EXPECT_TRUE(again->lstGroupNoPath->isVisible());
    EXPECT_FALSE(again->lstGroup->isVisible());
}

// Remembered directory and size come back at the next start; a remembered directory that is
// gone gives the program directory; a minimised window stores only the normal state.
TEST(Window, RememberedDirectoryAndSize) {
    const QString home = FreshHome();
    const QString audio = TempDir();
    MakeWav(audio, "spot.wav", 0.2, 8000, 1);
    WriteBytes(home + "/Sequara.ini", "[General]\r\nSaveDir=1\r\nSaveSize=1\r\n");
    {
        Editor e;
        e->SetPath(audio);
        e->resize(TwipsToPixels(9000), TwipsToPixels(6000));
        Click(e->cmdQuit);
        EXPECT_EQ(e.exits, 1);
    }
    const QString ini = home + "/Sequara.ini";
    auto key = [&](const char* k) { return ReadINI(ini, "General", k, "missing"); };
    EXPECT_EQ(key("WaveDir"), audio);
    EXPECT_EQ(key("Width"), QString::number(PixelsToTwips(TwipsToPixels(9000))));
    EXPECT_EQ(key("Height"), QString::number(PixelsToTwips(TwipsToPixels(6000))));
    EXPECT_EQ(key("State"), "0");
    EXPECT_TRUE(ReadBytes(ini).contains("\r\nWidth= ")); // numbers with their sign blank
    {
        Editor e;
        EXPECT_EQ(e->Path, audio);
        EXPECT_EQ(Entries(e->File1), QStringList({"spot.wav"}));
        EXPECT_EQ(e->StatusBar1->panelText(1), audio);
        EXPECT_EQ(e->width(), TwipsToPixels(9000));
        EXPECT_EQ(e->height(), TwipsToPixels(6000));
        e->resize(TwipsToPixels(10000), TwipsToPixels(7000));
        e->showMinimized();
        ASSERT_TRUE(WaitUntil([&] { return e->isMinimized(); }));
        e->close();
    }
    // Minimised: only the state of a normal window is stored.
    EXPECT_EQ(key("State"), "0");
    EXPECT_EQ(key("Width"), QString::number(PixelsToTwips(TwipsToPixels(9000))));

    // A window closed maximised comes back maximised.
    WriteINI(ini, "General", "State", " 2");
    {
        Editor e;
        EXPECT_TRUE(e->windowState() & Qt::WindowMaximized);
    }

    QDir(audio).removeRecursively();
    Editor e;
    EXPECT_EQ(e->Path, home);
    EXPECT_EQ(e->StatusBar1->panelText(1), home);
}

// The player passes the file's path in quotes, and a path may hold blanks: the quotes go, the
// file opens. A path of a missing file starts an empty editor without a message.
TEST(Window, CommandLine) {
    FreshHome();
    const QString dir = TempDir() + "/my shows";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString wav = MakeWav(dir, "top of hour.wav", 1.0, 8000, 1);
    const QString file = dir + "/morning show.acr";
    WriteBytes(file, Acr({{wav}, {wav, wav}}));

    const QStringList args = {"sequara", "\"" + dir.section(' ', 0, 0),
                              dir.section(' ', 1) + "/morning", "show.acr\""};
    EXPECT_EQ(EditorCommandLine(args), file);
    EXPECT_EQ(EditorCommandLine({"sequara"}), "");
    Editor e(EditorCommandLine(args));
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - morning show.acr");
    EXPECT_EQ(Entries(e->lstGroup), QStringList({wav}));
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1", "2"}));
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:01.0");

    Editor missing("\"" + dir + "/gone.acr\"");
    EXPECT_EQ(missing->windowTitle(), "AutoCart Editor - Untitled");
}

// A double quote is legal in a file name: one argument is the path as it stands, and the file
// opened is that one, not a copy named without the quotes.
TEST(Window, CommandLineWithQuotesInTheName) {
    FreshHome();
    const QString dir = TempDir();
    const QString wav = MakeWav(dir, "a.wav", 1.0, 8000, 1);
    const QString quoted = dir + "/my \"best\" show.acr";
    WriteBytes(quoted, Acr({{wav}}));
    WriteBytes(dir + "/my best show.acr", Acr({{wav}, {wav}})); // planted copy

    struct Case {
        QStringList args;
        QString path;
    } cases[] = {
        {{"sequara", quoted}, quoted},
        {{"sequara", "\"" + dir + "/x y.acr\""}, dir + "/x y.acr"},
        {{"sequara", dir + "/x", "y.acr"}, dir + "/x y.acr"},
        {{"sequara", "\"\""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorCommandLine(c.args), c.path) << qPrintable(c.args.join(' '));

    Editor e(EditorCommandLine({"sequara", quoted}));
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - my \"best\" show.acr");
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1"}));
}

// The window never gets smaller than 6765 x 4200 twips, and the controls follow the rules.
TEST(Window, Layout) {
    FreshHome();
    Editor e;
    e->resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(SizeInTwips(e.w.get()).width(), 6765);
    EXPECT_GE(SizeInTwips(e.w.get()).height(), 4200);

    e->resize(TwipsToPixels(12000), TwipsToPixels(8000));
    QCoreApplication::processEvents();
    EXPECT_EQ(e->lstGroupNoPath->geometry(), e->lstGroup->geometry());
    EXPECT_EQ(e->lstGroup->height(), e->File1->height());
    EXPECT_NEAR(e->lstGroup->x() - (e->File1->x() + e->File1->width()), TwipsToPixels(1665), 2);
    EXPECT_NEAR(e->lstGroup->x() - e->cmdAdd->x(), TwipsToPixels(1440), 2);
    for (QPushButton* b : {e->cmdAddBefore, e->cmdRemove, e->cmdChooseDir, e->cmdFavorites})
        EXPECT_EQ(b->x(), e->cmdAdd->x());
    EXPECT_EQ(e->cmdPause->x(), e->cmdStop->x());
    EXPECT_EQ(e->cmdPause->x() + e->cmdPause->width(), e->File1->x() + e->File1->width());
    EXPECT_EQ(e->cmdPrevious->x(), e->lstGroup->x());
    EXPECT_NEAR(e->cmdStop->y() - e->cmdPlayWAV->y(), TwipsToPixels(480), 2);
    // The group time and its caption stand on the Play button's line; each time follows its
    // caption directly.
    EXPECT_EQ(e->lblGroupTimeCaption->y(), e->cmdPlayWAV->y());
    EXPECT_EQ(e->lblGroupTime->y(), e->cmdPlayWAV->y());
    EXPECT_EQ(e->lblGroupTime->x(), e->lblGroupTimeCaption->geometry().right() + 1);
    EXPECT_EQ(e->lblFileTime->x(), e->lblFileTimeCaption->geometry().right() + 1);
    // Everything fits inside the window's central area.
    const QRect area = e->centralWidget()->rect();
    for (QWidget* w : e->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(area.contains(w->geometry())) << w->metaObject()->className();
}

// Favourites from the editor: Go To moves the file list to the chosen directory.
TEST(Window, FavoritesMoveTheFileList) {
    const QString home = FreshHome();
    const QString audio = TempDir();
    MakeWav(audio, "bed.wav", 0.2, 8000, 1);
    WriteBytes(home + "/Favorite.dir", (audio + "/\r\n").toUtf8());
    Editor e;
    WhenModal<frmFavorites>([&](frmFavorites* f) {
        EXPECT_EQ(f->parentWidget(), e.w.get());
        ClickRow(f->lstFavorites, 0);
        Click(f->cmdGoTo);
    });
    Click(e->cmdFavorites);
    EXPECT_EQ(e->Path, audio);
    EXPECT_EQ(e->StatusBar1->panelText(1), audio);
    EXPECT_EQ(Entries(e->File1), QStringList({"bed.wav"}));

    // Cancel changes nothing.
    WhenModal<frmFavorites>([&](frmFavorites* f) { Click(f->cmdCancel); });
    Click(e->cmdFavorites);
    EXPECT_EQ(e->Path, audio);
}

// A WAV preview plays, pauses and resumes by the WAV control's state, stops, and ends by itself.
TEST(Window, PreviewPlaysAWav) {
    FreshHome();
    const QString audio = TempDir();
    MakeWav(audio, "short.wav", 0.3, 8000, 1);
    Editor e;
    e->SetPath(audio);
    Click(e->cmdPlayWAV); // nothing selected: nothing happens
    EXPECT_EQ(e->Wave1->WaveState(), 4);
    SelectFile(*e.w, "short.wav");
    Click(e->cmdPlayWAV);
    EXPECT_EQ(e->Wave1->WaveState(), 1);
    Click(e->cmdPause);
    EXPECT_EQ(e->Wave1->WaveState(), 2);
    EXPECT_EQ(e->cmdPause->text(), "Res&ume");
    Click(e->cmdPause);
    EXPECT_EQ(e->Wave1->WaveState(), 1);
    EXPECT_EQ(e->cmdPause->text(), "Pa&use");
    Click(e->cmdStop);
    EXPECT_EQ(e->Wave1->WaveState(), 4);
    Click(e->cmdPlayWAV);
    EXPECT_TRUE(WaitUntil([&] { return e->Wave1->WaveState() == 4; }));
}

// A preview file that cannot be opened is reported with its name, number and description, and
// the file list is read again, so a file deleted meanwhile drops out.
TEST(Window, PreviewOfAFileThatCannotBeOpened) {
    FreshHome();
    const QString audio = TempDir();
    const QString wav = MakeWav(audio, "deleted.wav", 0.3, 8000, 1);
    MakeWav(audio, "other.wav", 0.3, 8000, 1);
    Editor e;
    e->SetPath(audio);
    SelectFile(*e.w, "deleted.wav");
    ASSERT_TRUE(QFile::remove(wav));
    CapturedBoxes boxes;
    Click(e->cmdPlayWAV);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Error opening deleted.wav.\r\n ") &&
                boxes.texts[0].contains(" - "))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(Entries(e->File1), QStringList({"other.wav"}));
    EXPECT_EQ(e->Wave1->WaveState(), 4);
}

TEST(Window, AboutBox) {
    FreshHome();
    Editor e;
    WhenModal<Sequara::frmAbout>([](Sequara::frmAbout* a) {
        EXPECT_EQ(a->windowTitle(), "About AutoCart Editor...");
        EXPECT_EQ(a->lblTitle->text(), "Jinglox AutoCart Editor");
        EXPECT_EQ(a->lblVersion->text(), "Version - " JINGLOX_VERSION);
        Click(a->cmdOK);
    });
    e->mnuAbout->trigger();
}

// An MP3 preview pauses by the button's caption; Stop leaves "Res&ume", and the next press
// resumes nothing (the file is closed) and turns the caption back.
TEST(Window, PreviewOfAnMp3KeepsThePauseCaptionAcrossStop) {
    if (QStandardPaths::findExecutable("lame").isEmpty())
        GTEST_SKIP() << "no MP3 encoder (lame) on this machine";
    FreshHome();
    const QString audio = TempDir();
    const QString wav = MakeWav(audio, "tone.wav", 1.0);
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "128", wav, audio + "/tone.mp3"});
    ASSERT_TRUE(lame.waitForFinished(30000) && lame.exitCode() == 0);
    Editor e;
    e->SetPath(audio);
    SelectFile(*e.w, "tone.mp3");
    EXPECT_EQ(e->lblFileTime->text().left(9), " 0:00:01.");
    Click(e->cmdPlayWAV);
    EXPECT_TRUE(e->MP3Player1->Mp3Playing());
    Click(e->cmdPause);
    EXPECT_TRUE(e->MP3Player1->Mp3Paused());
    EXPECT_EQ(e->cmdPause->text(), "Res&ume");
    Click(e->cmdStop);
    EXPECT_FALSE(e->MP3Player1->Mp3Playing());
    EXPECT_EQ(e->cmdPause->text(), "Res&ume");
    Click(e->cmdPause);
    EXPECT_EQ(e->cmdPause->text(), "Pa&use");
    EXPECT_FALSE(e->MP3Player1->Mp3Playing());
}

// Keyboard commands reach the window even while a list has the focus (Ctrl+A is Save As there,
// not "select all").
TEST(Window, ShortcutsFromTheLists) {
    FreshHome();
    const QString audio = TempDir();
    MakeWav(audio, "a.wav", 0.2, 8000, 1);
    Editor e;
    e->SetPath(audio);
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w.get()));
    e->File1->setFocus();
    {
        ScriptedDialogs dialogs;
        dialogs.answer("");
        QTest::keyClick(e->File1, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(dialogs.titles, QStringList({"Save File..."}));
    }
    QTest::keyClick(e->File1, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(e->lstGroup->isVisible());
    {
        ScriptedBoxes boxes;
        boxes.expect("Untitled\r\n\r\nTotal Autocart Length =  0:00:00.0", vbOK, Title,
                     vbInformation);
        QTest::keyClick(e->File1, Qt::Key_T, Qt::ControlModifier);
    }
    QTest::keyClick(e->File1, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e.exits, 1);
}

// A save killed half way left its temporary file beside the settings: the next start removes it.
TEST(Window, LeftoversOfKilledSavesRemoved) {
    const QString home = FreshHome();
    WriteBytes(home + "/Sequara.ini.Ab12Cd", "x");
    WriteBytes(home + "/Favorite.dir.x9Y8z7", "x");
    // Lists: where they are kept, and beside the one named on the command line.
    const QString lists = TempDir(), other = TempDir();
    WriteBytes(home + "/Sequara.ini", "[General]\r\nDefault Dir=" + lists.toUtf8() + "\r\n");
    const QStringList leftovers = {lists + "/show.acr.aB3xYz", lists + "/new.ACR.000000",
                                   other + "/late.acr.Zz9Zz9"};
    const QStringList kept = {lists + "/show.acr",        lists + "/show.acr.bak",
                              lists + "/show.acr.ab-cde", lists + "/notes.txt.aB3xYz",
                              other + "/late.acr",        other + "/late.wav"};
    for (const QString& path : leftovers + kept)
        WriteBytes(path, "x");
    const QString wav = MakeWav(other, "late.wav", 0.2, 8000, 1);
    WriteBytes(other + "/late.acr",
               "[Jinglox AutoCart]\r\n[Group 1]\r\n" + wav.toUtf8() + "\r\n[End]\r\n");
    Editor e(other + "/late.acr");
    EXPECT_FALSE(QFile::exists(home + "/Sequara.ini.Ab12Cd"));
    EXPECT_FALSE(QFile::exists(home + "/Favorite.dir.x9Y8z7"));
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// Each access key of the window leads to one control or menu only, so Favorites and Previous
// are reached by theirs; choosing groups with the arrow keys keeps the focus on the selector.
TEST(Window, AccessKeysAndTheGroupSelectorFocus) {
    FreshHome();
    const QString audio = TempDir();
    const QString a = MakeWav(audio, "a.wav", 0.2, 8000, 1);
    const QString file = audio + "/show.acr";
    WriteBytes(file, Acr({{a}, {a}, {a}}));
    Editor e(file);
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w.get()));

    QMap<QChar, QString> owner;
    auto note = [&](const QString& text) {
        const qsizetype at = QString(text).replace("&&", "__").indexOf('&');
        if (at < 0 || at + 1 >= text.size())
            return;
        const QChar key = text.at(at + 1).toUpper();
        EXPECT_FALSE(owner.contains(key))
            << text.toStdString() << " and " << owner.value(key).toStdString();
        owner.insert(key, text);
    };
    for (QAction* menu : e->menuBar()->actions())
        note(menu->text());
    for (QPushButton* b : e->findChildren<QPushButton*>())
        note(b->text());
    for (QLabel* l : e->findChildren<QLabel*>())
        if (l->buddy())
            note(l->text());

    e->cboGroupNumber->setFocus();
    for (int group : {2, 3}) {
        QTest::keyClick(e->cboGroupNumber, Qt::Key_Down);
        EXPECT_EQ(e->GroupNumber, group);
        EXPECT_EQ(QApplication::focusWidget(), e->cboGroupNumber);
    }
    QTest::keyClick(e->cboGroupNumber, Qt::Key_E, Qt::AltModifier); // <-Previous
    EXPECT_TRUE(WaitUntil([&] { return e->GroupNumber == 2; }));
    bool favorites = false;
    WhenModal<frmFavorites>([&](frmFavorites* f) {
        favorites = true;
        Click(f->cmdCancel);
    });
    QTest::keyClick(e->cboGroupNumber, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return favorites; }));
}

// The preferences warn while previews would play on the device of the player's Programme output,
// both read from the settings files; two outputs on the system default are one device.
TEST(Window, PreviewOnProgrammeDeviceWarned) {
    const QString home = FreshHome();
    Editor e;
    auto warned = [&] {
        Sequara::frmPrefs p(e.w.get());
        return p.lblPreviewOnAir->isVisibleTo(&p);
    };
    EXPECT_TRUE(warned()); // no settings: both on the system default
    WriteBytes(home + "/Jinglox.ini", "[Audio]\r\nProgramme=Studio Desk\r\n");
    EXPECT_FALSE(warned());
    WriteBytes(home + "/Sequara.ini", "[Audio]\r\nPreview=Studio Desk\r\n");
    Sequara::frmPrefs p(e.w.get());
    EXPECT_TRUE(p.lblPreviewOnAir->isVisibleTo(&p));
    p.cboPreviewOutput->setCurrentIndex(0); // System default
    EXPECT_FALSE(p.lblPreviewOnAir->isVisibleTo(&p));
}
