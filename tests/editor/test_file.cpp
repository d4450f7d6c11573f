// File commands: open, save and save as, the unsaved-changes question, failed saves and bad files.
#include "audiofixtures.h"
#include "autocart.h"
#include "commondialog.h"
#include "editorfixture.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>

namespace {
const QString Title = "AutoCart Editor";

QString Question(const QString& docFile) {
    return "The file " + docFile + " has changed.\r\nDo you want to save your changes?";
}

// A directory with a.wav (1 s) and b.wav (2 s), the file list showing it.
struct Fixture {
    QString home = FreshHome();
    QString dir = TempDir();
    QString a = MakeWav(dir, "a.wav", 1.0, 8000, 1);
    QString b = MakeWav(dir, "b.wav", 2.0, 8000, 1);
};

void AddFile(Editor& e, const QString& dir, const QString& name) {
    e->SetPath(dir);
    SelectFile(*e.w, name);
    Click(e->cmdAdd);
}
} // namespace

// Files the editor wrote come back identical after opening and saving, also after an edit that
// was undone; older headers and end lines are written in today's form.
TEST(FileCommands, OpenAndSaveRoundTrips) {
    Fixture s;
    const QString spaced =
        MakeWav(s.dir, QString::fromUtf8("top of hour \xc3\xa9t\xc3\xa9.wav"), 0.5, 8000, 1);
    struct Case {
        QByteArray content, saved;
    } cases[] = {
        {Acr({{s.a, spaced}, {}, {s.b, s.a}}), Acr({{s.a, spaced}, {}, {s.b, s.a}})},
        {Acr({QStringList()}), Acr({QStringList()})},
        {Acr({{s.a}, {s.b}}, "[RUNPLEX AUTOCART FILE]").replace("[End]", "[END]"),
         Acr({{s.a}, {s.b}})},
        {Acr({{s.a}}, "[Runplex Break File]"), Acr({{s.a}})},
        {Acr({{s.a}}, "[jinglox autocart file] trailing"), Acr({{s.a}})},
        // Lines ended by a lone LF (Linux editors) or a lone CR keep every group; the save
        // writes CR LF.
        {Acr({{s.a, spaced}, {}, {s.b, s.a}}).replace("\r\n", "\n"),
         Acr({{s.a, spaced}, {}, {s.b, s.a}})},
        {Acr({{s.a}, {s.b}}).replace("\r\n", "\r"), Acr({{s.a}, {s.b}})},
    };
    for (const Case& c : cases) {
        const QString file = s.dir + "/round.acr";
        WriteBytes(file, c.content);
        Editor e;
        {
            ScriptedDialogs dialogs;
            dialogs.answer(file);
            e->mnuOpen->trigger();
        }
        EXPECT_EQ(e->windowTitle(), "AutoCart Editor - round.acr");
        e->mnuSave->trigger();
        EXPECT_EQ(ReadBytes(file), c.saved) << c.content.toStdString();

        AddFile(e, s.dir, "b.wav");
        {
            ScriptedBoxes boxes;
            boxes.expect("Remove file: " + s.b, vbYes, "Confirm Remove");
            DoubleClickRow(e->lstGroupNoPath, e->lstGroupNoPath->count() - 1);
        }
        e->mnuSave->trigger();
        EXPECT_EQ(ReadBytes(file), c.saved) << c.content.toStdString();
    }
}

// Save on a new document asks for a name in the default directory, offering "Untitled"; the
// empty document is the four-line file.
TEST(FileCommands, SaveAsOfANewDocument) {
    Fixture s;
    Editor e;
    const QString file = s.dir + "/empty.acr";
    QStringList seen;
    SetCommonDialogHandler([&](const CommonDialog& d, bool save) {
        seen << QString("%1|%2|%3|%4|%5|%6")
                    .arg(save)
                    .arg(d.DialogTitle, d.FileName, d.InitDir, d.Filter)
                    .arg(d.FilterIndex);
        return file;
    });
    e->mnuSave->trigger();
    SetCommonDialogHandler({});
    EXPECT_EQ(seen,
              QStringList({"1|Save File...|Untitled|" + s.home + "|" + AutoCartFilter + "|1"}));
    EXPECT_EQ(ReadBytes(file), QByteArray("[Jinglox AutoCart File]\r\n[Group 1]\r\n\r\n[End]\r\n"));
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - empty.acr");

    // A name given without an extension is saved as an AutoCart file.
    {
        ScriptedDialogs dialogs;
        dialogs.answer(s.dir + "/Morning Show");
        e->mnuFileSaveAs->trigger();
    }
    EXPECT_EQ(ReadBytes(s.dir + "/Morning Show.acr"), ReadBytes(file));
    EXPECT_FALSE(QFile::exists(s.dir + "/Morning Show"));
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - Morning Show.acr");
}

// A document in a directory whose name holds "untitled" always goes through Save As; saving while
// an empty last group is shown drops it.
TEST(FileCommands, UntitledDirectoryAndEmptyLastGroup) {
    Fixture s;
    ASSERT_TRUE(QDir(s.dir).mkdir("My UnTitled Shows"));
    const QString file = s.dir + "/My UnTitled Shows/x.acr";
    WriteBytes(file, Acr({{s.a}, {s.b}}));
    Editor e(file);
    Click(e->cmdNext);
    Click(e->cmdNext);
    EXPECT_EQ(e->GroupNumber, 3);
    {
        ScriptedDialogs dialogs;
        dialogs.answer(file);
        e->mnuSave->trigger();
        EXPECT_EQ(dialogs.titles, QStringList({"Save File..."}));
    }
    EXPECT_EQ(ReadBytes(file), Acr({{s.a}, {s.b}}));
    EXPECT_EQ(e->GroupNumber, 2);
    EXPECT_EQ(e->HighestGroup, 2);
    EXPECT_EQ(SelectorItems(*e.w), QStringList({"1", "2"}));
}

// Files that cannot be opened or are no AutoCart files get their messages; a file that cannot be
// opened leaves the document as it was, an invalid one leaves an empty untitled document.
TEST(FileCommands, BadFilesToOpen) {
    Fixture s;
    const QString good = s.dir + "/good.acr";
    WriteBytes(good, Acr({{s.a}, {s.b}}));
    Editor e(good);
    ChooseGroup(*e.w, 2);

    const QString missing = s.dir + "/no such.acr";
    {
        CapturedBoxes boxes;
        ScriptedDialogs dialogs;
        dialogs.answer(missing);
        e->mnuOpen->trigger();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith("Error opening " + missing + ".\r\n ") &&
                    boxes.texts[0].contains(" - "))
            << boxes.texts[0].toStdString();
    }
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - good.acr");
    EXPECT_EQ(e->GroupNumber, 2);
    EXPECT_EQ(Entries(e->lstGroup), QStringList({s.b}));

    // A group above 999 would be lost by the next save: the file is not opened, and the line
    // is named.
    const QString high = s.dir + "/high.acr";
    WriteBytes(high, "[Jinglox AutoCart File]\r\n[Group 1]\r\n" + s.a.toUtf8() +
                         "\r\n\r\n[Group1500]\r\n" + s.b.toUtf8() + "\r\n\r\n[End]\r\n");
    {
        ScriptedBoxes boxes;
        boxes.expect("Line 5 of " + high +
                         " names a group above 999:\r\n[Group1500]\r\n"
                         "The file was not opened.",
                     vbOK, Title, vbOKOnly | vbExclamation);
        ScriptedDialogs dialogs;
        dialogs.answer(high);
        e->mnuOpen->trigger();
    }
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - good.acr");
    EXPECT_EQ(Entries(e->lstGroup), QStringList({s.b}));

    const QByteArray bad[] = {"", "[Jinglox Break File]\r\n[Group 1]\r\n", "RIFF\0\0\0\0WAVE"};
    for (const QByteArray& bytes : bad) {
        const QString file = s.dir + "/bad.acr";
        WriteBytes(file, bytes);
        ScriptedBoxes boxes;
        boxes.expect("This is not a valid Runplex AutoCart File!", vbOK, Title, vbOKOnly);
        ScriptedDialogs dialogs;
        dialogs.answer(file);
        e->mnuOpen->trigger();
        EXPECT_EQ(e->windowTitle(), "AutoCart Editor - Untitled");
        EXPECT_EQ(e->DocFile, "Untitled");
        EXPECT_EQ(e->HighestGroup, 1);
        EXPECT_EQ(SelectorItems(*e.w), QStringList({"1"}));
        EXPECT_EQ(e->lstGroup->count(), 0);
    }
}

// The save question before New, Open and Exit. No discards the changes; Yes saves, and when the
// save is cancelled or fails the command stops, so nothing is lost without the operator's say.
TEST(FileCommands, UnsavedChangesQuestion) {
    Fixture s;
    const QString named = s.dir + "/named.acr";
    const QString saveAs = s.dir + "/saved.acr";
    enum Command { New, Open, Quit, CloseBox };
    struct Case {
        const char* name;
        bool untitled;
        int answer;
        QString saveAsAnswer; // "" cancels the Save As of an untitled document
        Command command;
        bool goesOn;
    };
    const Case cases[] = {
        {"New, No", true, vbNo, "", New, true},
        {"New, Yes, Save As cancelled", true, vbYes, "", New, false},
        {"New, Yes, saved", true, vbYes, saveAs, New, true},
        {"Open, Yes, Save As cancelled", true, vbYes, "", Open, false},
        {"Open, No", true, vbNo, "", Open, true},
        {"Close box, No", true, vbNo, "", CloseBox, true},
        {"Close box, Yes, Save As cancelled", true, vbYes, "", CloseBox, false},
        {"Quit, Yes, named", false, vbYes, "", Quit, true},
        {"Close box, Yes, named", false, vbYes, "", CloseBox, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(named, Acr({{s.a}}));
        QFile::remove(saveAs);
        Editor e(c.untitled ? QString() : named);
        AddFile(e, s.dir, "b.wav");
        const QString caption = e->windowTitle();
        ScriptedBoxes boxes;
        boxes.expect(Question(e->DocFile), c.answer, Title, vbYesNo);
        ScriptedDialogs dialogs;
        if (c.untitled && c.answer == vbYes)
            dialogs.answer(c.saveAsAnswer);
        if (c.command == Open && c.goesOn)
            dialogs.answer(""); // the Open dialog comes up; the operator cancels it
        switch (c.command) {
        case New:
            e->mnuFileNew->trigger();
            break;
        case Open:
            e->mnuOpen->trigger();
            break;
        case Quit:
            Click(e->cmdQuit);
            break;
        case CloseBox:
            e->close();
            break;
        }
        if (c.answer == vbYes && c.goesOn) {
            const QStringList group = c.untitled ? QStringList{s.b} : QStringList{s.a, s.b};
            EXPECT_EQ(ReadBytes(c.untitled ? saveAs : named), Acr({group}));
        }
        if (!c.goesOn) {
            EXPECT_EQ(e.exits, 0);
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(e->windowTitle(), caption);
            EXPECT_EQ(Entries(e->lstGroup), QStringList({s.b}));
        } else if (c.command == New) {
            EXPECT_EQ(e->windowTitle(), "AutoCart Editor - Untitled");
            EXPECT_EQ(e->lstGroup->count(), 0);
        } else if (c.command == Open) {
            EXPECT_TRUE(dialogs.titles.contains("Open..."));
        } else {
            EXPECT_EQ(e.exits, 1);
            EXPECT_FALSE(e->isVisible());
        }
    }
}

// The window closed while a group of an untitled document is being shown: Yes to the save
// question brings up Save As, the document is saved whole and the program ends.
TEST(FileCommands, ClosedWhileAGroupLoadsSavesAs) {
    Fixture s;
    const QString gone = MakeWav(s.dir, "gone.wav", 0.5, 8000, 1);
    const QString saveAs = s.dir + "/saved.acr";
    Editor e;
    AddFile(e, s.dir, "gone.wav");
    AddFile(e, s.dir, "b.wav");
    Click(e->cmdNext);
    ASSERT_TRUE(QFile::remove(gone));
    ScriptedDialogs dialogs;
    dialogs.answer(saveAs);
    QStringList texts;
    SetMsgBoxHandler([&](const QString& text, int, const QString&) {
        texts << text;
        if (texts.size() == 1) // the missing-file question: the close box meanwhile
            e->close();
        return int(texts.size() == 2 ? vbYes : vbNo);
    });
    Click(e->cmdPrevious);
    SetMsgBoxHandler({});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], Question("Untitled"));
    EXPECT_EQ(dialogs.titles, QStringList({"Save File..."}));
    EXPECT_EQ(ReadBytes(saveAs), Acr({{gone, s.b}}));
    EXPECT_EQ(e.exits, 1);
}

// An unchanged document is closed, renewed and replaced without a question; closing ends the
// program once.
TEST(FileCommands, UnchangedDocumentAsksNothing) {
    Fixture s;
    Editor e;
    e->mnuFileNew->trigger();
    e->close();
    EXPECT_EQ(e.exits, 1);
    EXPECT_FALSE(e->isVisible());
}

namespace {
// Files written by this process may grow to at most limit bytes while the object lives: writes
// beyond it fail as on a full disk, for root as for anyone.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit now = old;
        now.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
} // namespace

// A save that cannot write every byte (a full disk) is reported, leaves the old file as it was
// and keeps the marker; a Save As into a place that cannot hold a file does the same.
TEST(FileCommands, FailedSaveKeepsTheOldFileAndTheMarker) {
    Fixture s;
    const QString file = s.dir + "/show.acr";
    const QByteArray old = Acr({{s.a}});
    WriteBytes(file, old);
    Editor e(file);
    AddFile(e, s.dir, "b.wav");
    {
        CapturedBoxes boxes;
        FileSizeLimit limit(40);
        e->mnuSave->trigger();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith("Error opening " + file + ".\r\n "))
            << boxes.texts[0].toStdString();
    }
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - show.acr*");
    EXPECT_EQ(QDir(s.dir).entryList(QDir::Files | QDir::Hidden),
              QStringList({"a.wav", "b.wav", "show.acr"})); // no temporary file left behind

    const QString impossible = s.a + "/inside a file.acr";
    {
        CapturedBoxes boxes;
        ScriptedDialogs dialogs;
        dialogs.answer(impossible);
        e->mnuFileSaveAs->trigger();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith("Error opening " + impossible + ".\r\n "));
    }
    EXPECT_EQ(e->DocFile, impossible);
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - show.acr*");

    // The operator picks a good place and the changes are kept.
    {
        ScriptedDialogs dialogs;
        dialogs.answer(file);
        e->mnuFileSaveAs->trigger();
    }
    EXPECT_EQ(ReadBytes(file), Acr({{s.a, s.b}}));
    EXPECT_EQ(e->windowTitle(), "AutoCart Editor - show.acr");
}
