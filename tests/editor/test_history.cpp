// Moving entries with Alt+Up and Alt+Down, and Undo and Redo of the document's edits, driven from
// the keyboard as an operator would.
#include "audiofixtures.h"
#include "editorfixture.h"

#include <QFile>

namespace {
struct Opened {
    QString dir = TempDir();
    QString a = MakeWav(dir, "a.wav", 0.5, 8000, 1);
    QString b = MakeWav(dir, "b.wav", 0.5, 8000, 1);
    QString c = MakeWav(dir, "c.wav", 0.5, 8000, 1);
    QString file = dir + "/show.acr";
    std::unique_ptr<Editor> e;
    Opened() {
        FreshHome();
        WriteBytes(file, Acr({{a, b, c}, {a}}));
        e = std::make_unique<Editor>(file);
        (*e)->SetPath(dir);
        (*e)->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e->w.get()));
        (*e)->lstGroupNoPath->setFocus();
    }
    frmMain& w() const { return *e->w; }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods) const {
        QTest::keyClick(w().lstGroupNoPath, key, mods);
    }
    void Undo() const { Key(Qt::Key_Z, Qt::ControlModifier); }
    void Redo() const { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    bool Modified() const { return w().windowTitle().endsWith('*'); }
};
} // namespace

// An entry moved down to the end and back up stays selected; the document follows, and undoing
// both moves brings back the file as saved, without the "*".
TEST(History, MoveUpDownAndUndo) {
    Opened o;
    ClickRow(o.w().lstGroupNoPath, 0);
    o.Key(Qt::Key_Down, Qt::AltModifier);
    o.Key(Qt::Key_Down, Qt::AltModifier);
    o.Key(Qt::Key_Down, Qt::AltModifier); // already last: nothing
    EXPECT_EQ(Entries(o.w().lstGroup), QStringList({o.b, o.c, o.a}));
    EXPECT_EQ(Entries(o.w().lstGroupNoPath), QStringList({"b.wav", "c.wav", "a.wav"}));
    EXPECT_EQ(o.w().lstGroup->currentRow(), 2);
    EXPECT_EQ(o.w().Groups[1], o.b + "\r\n" + o.c + "\r\n" + o.a + "\r\n");
    EXPECT_TRUE(o.Modified());
    o.Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Entries(o.w().lstGroupNoPath), QStringList({"b.wav", "a.wav", "c.wav"}));
    EXPECT_EQ(o.w().lstGroupNoPath->currentRow(), 1);

    o.Undo();
    o.Undo();
    o.Undo();
    EXPECT_EQ(Entries(o.w().lstGroup), QStringList({o.a, o.b, o.c}));
    EXPECT_FALSE(o.Modified());
    o.Undo(); // nothing left to undo
    EXPECT_FALSE(o.w().mnuEditUndo->isEnabled());
    o.Redo();
    EXPECT_EQ(Entries(o.w().lstGroup), QStringList({o.b, o.a, o.c}));
    EXPECT_TRUE(o.Modified());
    EXPECT_EQ(o.w().lstGroup->currentRow(), 1); // the moved entry
}

// Add, Add Before and Remove in two groups are undone in reverse order, each in the group where
// it was made; a new edit drops what could be redone; after a save, undoing marks the document
// changed again.
TEST(History, UndoAcrossGroupsAndSave) {
    Opened o;
    ChooseGroup(o.w(), 2);
    SelectFile(o.w(), "b.wav");
    Click(o.w().cmdAdd); // group 2: a, b
    ClickRow(o.w().lstGroupNoPath, 0);
    SelectFile(o.w(), "c.wav");
    Click(o.w().cmdAddBefore); // group 2: c, a, b
    ChooseGroup(o.w(), 1);
    ClickRow(o.w().lstGroupNoPath, 1);
    {
        ScriptedBoxes boxes;
        boxes.expect("Remove file: " + o.b, vbYes, "Confirm Remove");
        Click(o.w().cmdRemove); // group 1: a, c
    }
    EXPECT_EQ(Entries(o.w().lstGroup), QStringList({o.a, o.c}));

    o.Undo();
    EXPECT_EQ(o.w().GroupNumber, 1);
    EXPECT_EQ(Entries(o.w().lstGroup), QStringList({o.a, o.b, o.c}));
    EXPECT_EQ(o.w().lstGroup->currentRow(), 1);
    o.Undo();
    EXPECT_EQ(o.w().GroupNumber, 2);
    EXPECT_EQ(o.w().cboGroupNumber->currentText(), "2");
    EXPECT_EQ(Entries(o.w().lstGroup), QStringList({o.a, o.b}));
    EXPECT_EQ(o.w().lblGroupTime->text(), " 0:00:01.0");
    EXPECT_TRUE(o.Modified());

    SelectFile(o.w(), "a.wav");
    Click(o.w().cmdAdd); // group 2: a, b, a
    EXPECT_FALSE(o.w().mnuEditRedo->isEnabled());
    ASSERT_TRUE(o.w().mnuSave_Click());
    EXPECT_FALSE(o.Modified());
    o.Undo();
    EXPECT_EQ(Entries(o.w().lstGroup), QStringList({o.a, o.b}));
    EXPECT_TRUE(o.Modified());
    o.Redo();
    EXPECT_FALSE(o.Modified());
    EXPECT_EQ(ReadBytes(o.file), Acr({{o.a, o.b, o.c}, {o.a, o.b, o.a}}));
}

// Ctrl+Q quits as Exit does, asking first about unsaved changes.
TEST(History, CtrlQAsksAboutChanges) {
    Opened o;
    ClickRow(o.w().lstGroupNoPath, 0);
    o.Key(Qt::Key_Down, Qt::AltModifier);
    ScriptedBoxes boxes;
    boxes.expect("The file " + o.file + " has changed.\r\nDo you want to save your changes?", vbNo);
    o.Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(o.e->exits, 1);
}
