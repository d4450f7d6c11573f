// The document: adding, inserting, removing, moving between groups, the time displays and the
// missing-file question.
#include "audiofixtures.h"
#include "editorfixture.h"
#include "statusbar.h"

#include <QFile>

namespace {
// A directory of audio files: a.wav 1 s, b.wav 2 s, c.wav 0.5 s, and files the list must or
// must not show.
struct Audio {
    QString dir = TempDir();
    QString a = MakeWav(dir, "a.wav", 1.0, 8000, 1);
    QString b = MakeWav(dir, "b.wav", 2.0, 8000, 1);
    QString c = MakeWav(dir, "c.wav", 0.5, 8000, 1);
    Audio() {
        WriteBytes(dir + "/x.MP3", "not looked at");
        WriteBytes(dir + "/notes.txt", "");
        WriteBytes(dir + "/.hidden.wav", "");
    }
};

const QString Title = "AutoCart Editor";
} // namespace

// An operator builds three groups from scratch and saves them: the file holds them byte for
// byte, and every display follows along the way.
TEST(Document, BuildThreeGroupsAndSave) {
    FreshHome();
    Audio audio;
    Editor e;
    {
        ScriptedDialogs dialogs;
        dialogs.answer(audio.dir);
        Click(e->cmdChooseDir);
    }
    EXPECT_EQ(e->StatusBar1->panelText(1), audio.dir);
    EXPECT_EQ(Entries(e->File1), QStringList({"a.wav", "b.wav", "c.wav", "x.MP3"}));

    Click(e->cmdNext); // a new document never moves on from its empty group
    EXPECT_EQ(e->GroupNumber, 1);
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1"}));

    SelectFile(*e.w, "a.wav");
    EXPECT_EQ(e->lblFileTime->text(), " 0:00:01.0");
    Click(e->cmdAdd);
    EXPECT_EQ(Entries(e->lstGroup), QStringList({audio.a}));
    EXPECT_EQ(Entries(e->lstGroupNoPath), QStringList({"a.wav"}));
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:01.0");
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - Untitled*");
    DoubleClickRow(e->File1, 1); // b.wav, as Add
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:03.0");

    Click(e->cmdNext);
    EXPECT_EQ(e->GroupNumber, 2);
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1", "2"}));
    EXPECT_EQ(e->cboGroupNumber->currentText(), "2");
    EXPECT_EQ(e->lstGroup->count(), 0);
    EXPECT_EQ(e->lblGroupTime->text(), "");
    SelectFile(*e.w, "c.wav");
    Click(e->cmdAdd);

    Click(e->cmdNext);
    SelectFile(*e.w, "a.wav");
    Click(e->cmdAdd);
    {
        ScriptedBoxes boxes;
        boxes.expect("Select the file you want this added in front of!", vbOK, Title, vbOKOnly);
        Click(e->cmdAddBefore);
    }
    ClickRow(e->lstGroupNoPath, 0);
    SelectFile(*e.w, "c.wav");
    Click(e->cmdAddBefore); // in front of the first entry: at the top
    EXPECT_EQ(Entries(e->lstGroup), QStringList({audio.c, audio.a}));
    EXPECT_EQ(e->lstGroupNoPath->currentRow(), 1); // the selected entry moved down with it
    EXPECT_EQ(e->lstGroup->currentRow(), 1);
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:01.5");

    const QString file = audio.dir + "/show.acr";
    {
        ScriptedDialogs dialogs;
        dialogs.answer(file);
        e->mnuSave->trigger();
        EXPECT_EQ(dialogs.titles, QStringList({"Save File..."}));
    }
    EXPECT_EQ(ReadBytes(file), Acr({{audio.a, audio.b}, {audio.c}, {audio.c, audio.a}}));
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - show.acr");
    EXPECT_EQ(e->DocFile, file);
    EXPECT_EQ(e->GroupNumber, 3);
}

// Add Before with the last entry selected puts the new file in front of the last; selecting in
// the name list selects the same entry in the path list with its length and subtotal, and, once
// the file is measured, its loudness and the gain the player will give it (these loud tones are
// lowered to the programme target).
TEST(Document, AddBeforeLastAndSelectionMirroring) {
    FreshHome();
    Audio audio;
    const QString file = audio.dir + "/one.acr";
    WriteBytes(file, Acr({{audio.a, audio.b}}));
    Editor e(file);
    e->SetPath(audio.dir);
    ClickRow(e->lstGroupNoPath, 1);
    EXPECT_EQ(e->lstGroup->currentRow(), 1);
    const QString times = "File: 0:00:02.0   Subtotal: 0:00:03.0   ";
    EXPECT_TRUE(e->StatusBar1->panelText(2).startsWith(times));
    EXPECT_TRUE(WaitUntil([&] {
        const QString text = e->StatusBar1->panelText(2);
        return text.startsWith(times) && text.endsWith(" -6.5 LUFS, gain -11.5 dB");
    })) << qPrintable(e->StatusBar1->panelText(2));
    EXPECT_EQ(e->lstGroup->toolTip(), audio.b);
    EXPECT_EQ(e->lstGroupNoPath->toolTip(), audio.b);
    SelectFile(*e.w, "c.wav");
    Click(e->cmdAddBefore);
    EXPECT_EQ(Entries(e->lstGroup), QStringList({audio.a, audio.c, audio.b}));
    EXPECT_EQ(Entries(e->lstGroupNoPath), QStringList({"a.wav", "c.wav", "b.wav"}));
    EXPECT_EQ(e->Groups[1], audio.a + "\r\n" + audio.c + "\r\n" + audio.b + "\r\n");

    // With full paths shown the operator clicks the path list itself.
    e->mnuViewShowPaths->trigger();
    ASSERT_TRUE(e->lstGroup->isVisible());
    ClickRow(e->lstGroup, 0);
    EXPECT_EQ(e->lstGroupNoPath->currentRow(), 0);
    EXPECT_TRUE(e->StatusBar1->panelText(2).startsWith("File: 0:00:01.0   Subtotal: 0:00:01.0   "));
}

// Groups come and go only at the end: Next creates one, Previous or the selector drops an empty
// last one; only the last group can be emptied.
TEST(Document, GroupsAtTheEndAndRemoval) {
    FreshHome();
    Audio audio;
    Editor e;
    e->SetPath(audio.dir);
    SelectFile(*e.w, "a.wav");
    Click(e->cmdAdd);
    Click(e->cmdNext);
    EXPECT_EQ(e->HighestGroup, 2);
    Click(e->cmdPrevious);
    EXPECT_EQ(e->HighestGroup, 1);
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1"}));
    EXPECT_EQ(e->GroupNumber, 1);

    // Three groups of one entry each.
    Click(e->cmdNext);
    SelectFile(*e.w, "b.wav");
    Click(e->cmdAdd);
    Click(e->cmdNext);
    SelectFile(*e.w, "c.wav");
    Click(e->cmdAdd);

    ChooseGroup(*e.w, 2);
    EXPECT_EQ(e->GroupNumber, 2);
    EXPECT_EQ(Entries(e->lstGroupNoPath), QStringList({"b.wav"}));
    {
        ScriptedBoxes boxes;
        boxes.expect("You can't remove all items from this group!", vbOK, Title, vbOKOnly);
        boxes.expect("You can't remove all items from this group!", vbOK, Title, vbOKOnly);
        ClickRow(e->lstGroupNoPath, 0);
        Click(e->cmdRemove);
        DoubleClickRow(e->lstGroupNoPath, 0);
    }
    EXPECT_EQ(e->lstGroup->count(), 1);

    ChooseGroup(*e.w, 3);
    {
        ScriptedBoxes boxes;
        const int style = vbYesNo | vbQuestion | vbDefaultButton2;
        boxes.expect("Remove file: " + audio.c, vbNo, "Confirm Remove", style);
        boxes.expect("Remove file: " + audio.c, vbYes, "Confirm Remove", style);
        ClickRow(e->lstGroupNoPath, 0);
        Click(e->cmdRemove);
        EXPECT_EQ(e->lstGroup->count(), 1);
        DoubleClickRow(e->lstGroupNoPath, 0);
    }
    EXPECT_EQ(e->lstGroup->count(), 0);
    EXPECT_EQ(e->lblGroupTime->text(), "");
    EXPECT_EQ(e->Groups[3], "");
    Click(e->cmdNext); // never onwards from an empty group
    EXPECT_EQ(e->GroupNumber, 3);

    ChooseGroup(*e.w, 1); // leaving the empty last group drops it
    EXPECT_EQ(e->HighestGroup, 2);
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1", "2"}));
    EXPECT_EQ(e->GroupNumber, 1);
    EXPECT_EQ(e->cboGroupNumber->currentText(), "1");

    // Digits typed into the selector change nothing.
    e->cboGroupNumber->setFocus();
    QTest::keyClicks(e->cboGroupNumber, "2");
    EXPECT_EQ(e->cboGroupNumber->currentText(), "1");
    EXPECT_EQ(e->GroupNumber, 1);
}

// Emptying a one-group document takes the marker away again.
TEST(Document, EmptiedOneGroupDocumentCountsAsUnchanged) {
    FreshHome();
    Audio audio;
    Editor e;
    e->SetPath(audio.dir);
    SelectFile(*e.w, "a.wav");
    Click(e->cmdAdd);
    ASSERT_TRUE(e->IsModified());
    ScriptedBoxes boxes;
    boxes.expect("Remove file: " + audio.a, vbYes, "Confirm Remove");
    DoubleClickRow(e->lstGroupNoPath, 0);
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - Untitled");
    EXPECT_EQ(e->lblGroupTime->text(), "");
    EXPECT_EQ(e->Groups[1], "");
}

// Group 999 is the last one: Next refuses to go further, and the group can still be filled.
TEST(Document, Group999IsTheLimit) {
    FreshHome();
    Audio audio;
    QList<QStringList> groups;
    for (int g = 1; g <= 999; ++g)
        groups << QStringList{audio.a};
    const QString file = audio.dir + "/full.acr";
    WriteBytes(file, Acr(groups));
    Editor e(file);
    e->SetPath(audio.dir);
    EXPECT_EQ(e->HighestGroup, 999);
    ASSERT_EQ(e->cboGroupNumber->count(), 999);
    ChooseGroup(*e.w, 999);
    {
        ScriptedBoxes boxes;
        boxes.expect("999 is the maximum number of groups allowed!", vbOK, Title, vbOKOnly);
        Click(e->cmdNext);
    }
    EXPECT_EQ(e->GroupNumber, 999);
    EXPECT_EQ(e->HighestGroup, 999);
    SelectFile(*e.w, "b.wav");
    Click(e->cmdAdd);
    e->mnuSave->trigger(); // a named document saves without a dialog
    groups.last() << audio.b;
    EXPECT_EQ(ReadBytes(file), Acr(groups));
}

// Entries whose files are missing are asked about one by one: No keeps the entry (counting 0),
// Yes leaves it out of the document and marks it changed; a group emptied this way is saved
// empty. The total counts only files that exist.
TEST(Document, MissingFilesAreAskedAbout) {
    FreshHome();
    Audio audio;
    const QString m1 = audio.dir + "/missing one.wav";
    const QString m2 = audio.dir + "/missing two.wav";
    const QString gone = audio.dir + "/gone.wav";
    const QString file = audio.dir + "/missing.acr";
    WriteBytes(file, Acr({{audio.a, m1, m2}, {gone}, {audio.b}}));
    auto question = [](const QString& path) {
        return "The file " + path + " does not exist!\r\nDo you want this file removed?\r\n" +
               "Times will not be accurate if you don't remove it!";
    };
    Editor e;
    {
        ScriptedBoxes boxes;
        boxes.expect(question(m1), vbNo, Title, vbYesNo);
        boxes.expect(question(m2), vbYes, Title, vbYesNo);
        ScriptedDialogs dialogs;
        dialogs.answer(file);
        e->mnuOpen->trigger();
        EXPECT_EQ(dialogs.titles, QStringList({"Open..."}));
    }
    EXPECT_EQ(Entries(e->lstGroup), QStringList({audio.a, m1}));
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:01.0");
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - missing.acr*");
    EXPECT_TRUE(e->cmdNext->isEnabled() && e->cmdAdd->isEnabled() && e->mnuSave->isEnabled());

    {
        ScriptedBoxes boxes;
        boxes.expect(question(gone), vbYes);
        ChooseGroup(*e.w, 2);
    }
    EXPECT_EQ(e->lstGroup->count(), 0);
    {
        ScriptedBoxes boxes;
        boxes.expect(file + "\r\n\r\nTotal Autocart Length =  0:00:03.0", vbOK, Title,
                     vbInformation);
        e->mnuFileTotalACRTime->trigger();
    }
    e->mnuSave->trigger();
    EXPECT_EQ(ReadBytes(file), Acr({{audio.a, m1}, {}, {audio.b}}));
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - missing.acr");
}

// While a group is being shown, the commands that would store or change its partly filled lists
// are off; they come back when it is shown.
TEST(Document, CommandsWaitWhileAGroupLoads) {
    FreshHome();
    Audio audio;
    const QString missing = audio.dir + "/missing.wav";
    const QString file = audio.dir + "/load.acr";
    WriteBytes(file, Acr({{audio.a, missing, audio.b}}));
    Editor e;
    auto commands = [&] {
        return QList<bool>{e->cmdAdd->isEnabled(),      e->cmdAddBefore->isEnabled(),
                           e->cmdRemove->isEnabled(),   e->cmdNext->isEnabled(),
                           e->cmdPrevious->isEnabled(), e->cboGroupNumber->isEnabled(),
                           e->mnuFileNew->isEnabled(),  e->mnuOpen->isEnabled(),
                           e->mnuSave->isEnabled(),     e->mnuFileSaveAs->isEnabled()};
    };
    QList<bool> duringLoad;
    QStringList partlyFilled;
    SetMsgBoxHandler([&](const QString&, int, const QString&) {
        duringLoad = commands();
        partlyFilled = Entries(e->lstGroup);
        return int(vbNo);
    });
    {
        ScriptedDialogs dialogs;
        dialogs.answer(file);
        e->mnuOpen->trigger();
    }
    SetMsgBoxHandler({});
    EXPECT_EQ(duringLoad, QList<bool>(10, false));
    EXPECT_EQ(partlyFilled, QStringList({audio.a}));
    EXPECT_EQ(commands(), QList<bool>(10, true));
    EXPECT_EQ(Entries(e->lstGroup), QStringList({audio.a, missing, audio.b}));
    EXPECT_EQ(e->StatusBar1->panelText(2), "Ready.");
}

// FLAC, Ogg and Opus files are listed, measured and added like WAV files; a file the decoder
// cannot play is refused with the file named, and the group stays as it was.
TEST(Document, OnlyPlayableFilesAreAdded) {
    FreshHome();
    Audio audio;
    MakeEncoded(audio.dir, "d.flac", 0.5);
    MakeEncoded(audio.dir, "e.opus", 0.5);
    WriteBytes(audio.dir + "/fake.ogg", "not audio");
    Editor e;
    e->SetPath(audio.dir);
    EXPECT_EQ(Entries(e->File1),
              QStringList({"a.wav", "b.wav", "c.wav", "d.flac", "e.opus", "fake.ogg", "x.MP3"}));
    for (const char* name : {"d.flac", "e.opus"}) {
        SelectFile(*e.w, name);
        EXPECT_EQ(e->lblFileTime->text(), " 0:00:00.5");
        Click(e->cmdAdd);
    }
    EXPECT_EQ(Entries(e->lstGroupNoPath), QStringList({"d.flac", "e.opus"}));
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:01.0");

    SelectFile(*e.w, "fake.ogg");
    ScriptedBoxes boxes;
    boxes.expect("Not a playable audio file (WAV, MP3, FLAC, Ogg, Opus)\r\n" + audio.dir +
                     "/fake.ogg",
                 vbOK, Title);
    Click(e->cmdAdd);
    EXPECT_EQ(Entries(e->lstGroupNoPath), QStringList({"d.flac", "e.opus"}));
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:01.0");
    EXPECT_FALSE(e->Groups[1].contains("fake.ogg"));
}

// A file name with a line break cannot be held by an AutoCart file (saved, "[End]" in it would
// end the list there): Add and Add Before refuse it with a message naming the file, and the
// document stays as it was.
TEST(Document, NameWithALineBreakIsRefused) {
    FreshHome();
    Audio audio;
    const QString name = "jingle\n[End]\n.wav";
    MakeWav(audio.dir, name, 0.5, 8000, 1);
    Editor e;
    e->SetPath(audio.dir);
    SelectFile(*e.w, "a.wav");
    Click(e->cmdAdd);
    ClickRow(e->lstGroupNoPath, 0);
    const QString message = "The name of " + audio.dir +
                            "/jingle\\x0A[End]\\x0A.wav holds a line "
                            "break, which an AutoCart file cannot hold.\r\nThe file was not added.";
    for (QPushButton* button : {e->cmdAdd, e->cmdAddBefore}) {
        SelectFile(*e.w, name);
        ScriptedBoxes boxes;
        boxes.expect(message, vbOK, Title, vbOKOnly | vbExclamation);
        Click(button);
    }
    EXPECT_EQ(Entries(e->lstGroup), QStringList({audio.a}));
    EXPECT_EQ(e->lblGroupTime->text(), " 0:00:01.0");
}
