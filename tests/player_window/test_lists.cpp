// The list pairs: clicks show an entry's details and keep the twins in step, a double click
// removes an entry, View > Show Paths switches all four pairs.
#include "player_fixture.h"

#include "audiofixtures.h"
#include "global.h"
#include "settings.h"
#include "statusbar.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Carts {
    QString dir = TempDir();
    QString two = MakeWav(dir, "two.wav", 2.0, 8000, 1);
    QString three = MakeWav(dir, "three.wav", 3.0, 8000, 1);
};

void Fill(QListWidget* full, QListWidget* twin, const QStringList& paths) {
    for (const QString& p : paths) {
        full->addItem(p);
        twin->addItem(FilePart(p));
    }
}

// Clicks an entry of the list the operator sees, as the mouse would.
void ClickEntry(QListWidget* list, int row, bool twice = false) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// A click in a name-only list selects the same entry in its full-path list and shows the file's
// length and the subtotal up to it; also while another list plays, but not while its own does.
TEST(PlayerLists, ClickShowsDetails) {
    Carts f;
    Player p;
    p->show();
    Fill(p->lstCart2, p->lstCart2NoPath, {f.two, f.dir + "/missing.wav", f.three});
    p->deck->PlayingList = "autocart";
    ClickEntry(p->lstCart2NoPath, 2);
    EXPECT_EQ(p->lstCart2->currentRow(), 2);
    EXPECT_EQ(p->lstCart2NoPath->currentRow(), 2);
    EXPECT_EQ(p->lstCart2->toolTip(), f.three);
    EXPECT_EQ(p->lstCart2NoPath->toolTip(), f.three);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:03   Subtotal: 0:00:05");

    ClickEntry(p->lstCart2NoPath, 1);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:00   Subtotal: 0:00:02");

    p->deck->PlayingList = "cart2";
    ClickEntry(p->lstCart2NoPath, 0);
    EXPECT_EQ(p->lstCart2->currentRow(), 0);
    EXPECT_EQ(p->lstCart2->toolTip(), f.two);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:00   Subtotal: 0:00:02");

    // With full paths shown, a click there selects the twin.
    p->deck->PlayingList.clear();
    p->mnuViewShowPaths->trigger();
    ClickEntry(p->lstCart2, 2);
    EXPECT_EQ(p->lstCart2NoPath->currentRow(), 2);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:03   Subtotal: 0:00:05");
}

// A click on the entry already selected shows its details again, after panel 2 has shown
// another list's entry; giving a list the focus selects nothing and shows nothing.
TEST(PlayerLists, ClickAgainShowsDetailsAndFocusShowsNothing) {
    Carts f;
    Player p;
    p->show();
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.w.get()));
    Fill(p->lstCart1, p->lstCart1NoPath, {f.two});
    Fill(p->lstCart2, p->lstCart2NoPath, {f.three});
    ClickEntry(p->lstCart1NoPath, 0);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:02   Subtotal: 0:00:02");
    ClickEntry(p->lstCart2NoPath, 0);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:03   Subtotal: 0:00:03");
    ClickEntry(p->lstCart1NoPath, 0);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:02   Subtotal: 0:00:02");

    Fill(p->lstCart3, p->lstCart3NoPath, {f.three, f.two});
    p->StatusBar1->setPanelText(2, QString());
    p->lstCart3NoPath->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return p->lstCart3NoPath->hasFocus(); }));
    EXPECT_EQ(p->StatusBar1->panelText(2), "");
    EXPECT_TRUE(p->lstCart3->selectedItems().isEmpty());
    EXPECT_TRUE(p->lstCart3NoPath->selectedItems().isEmpty());
    // The arrow keys then select, as a click would.
    QTest::keyClick(p->lstCart3NoPath, Qt::Key_Down);
    EXPECT_EQ(p->lstCart3->currentRow(), 1);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:02   Subtotal: 0:00:05");
}

// A run clears each entry after playing it; a click on the entry it played last must still
// select that entry in both lists and show its details, so that Start With Selected File starts
// there and not at the top.
TEST(PlayerLists, ClickOnTheEntryARunPlayedLast) {
    const QString dir = TempDir();
    const QString x = MakeWav(dir, "x.wav", 0.2, 8000, 1);
    const QString y = MakeWav(dir, "y.wav", 0.2, 8000, 1);
    Player p;
    p->show();
    Fill(p->lstCart2, p->lstCart2NoPath, {x, y});
    p->cmdCart2Play->click(); // plays x and y to their ends
    ASSERT_TRUE(WaitUntil([&] { return p->deck->PlayingList.isEmpty(); }));
    ASSERT_TRUE(p->lstCart2->selectedItems().isEmpty());
    ClickEntry(p->lstCart2NoPath, 1);
    EXPECT_TRUE(p->lstCart2->item(1)->isSelected());
    EXPECT_EQ(p->lstCart2->toolTip(), y);
    EXPECT_EQ(p->StatusBar1->panelText(2), "File: 0:00:00   Subtotal: 0:00:00");
}

// A double click asks; No keeps the entry, Yes removes it from both lists, recomputes the total
// and requests an autosave. The AutoCart file itself is not touched.
TEST(PlayerLists, DoubleClickRemoves) {
    Carts f;
    Player p;
    p->show();
    Fill(p->lstAutoCart, p->lstAutoCartNoPath, {f.two, f.three});
    p->AutoCartTotal = 5000;
    {
        ScriptedBoxes boxes;
        boxes.expect("Remove " + f.three + "\r\nAre you sure?", vbNo, QString(),
                     vbYesNo | vbQuestion);
        ClickEntry(p->lstAutoCartNoPath, 1, true);
    }
    EXPECT_EQ(p->lstAutoCart->count(), 2);
    p->tmrAutoSave->stop();
    {
        ScriptedBoxes boxes;
        boxes.expect("Remove " + f.three + "\r\nAre you sure?", vbYes);
        ClickEntry(p->lstAutoCartNoPath, 1, true);
    }
    EXPECT_EQ(Player::Entries(p->lstAutoCart), QStringList{f.two});
    EXPECT_EQ(Player::Entries(p->lstAutoCartNoPath), QStringList{"two.wav"});
    EXPECT_EQ(p->AutoCartTotal, 2000);
    EXPECT_EQ(p->lblAutoCartTotal->text(), " 0:00:02");
    EXPECT_EQ(p->lstAutoCart->toolTip(), "");
    EXPECT_TRUE(p->tmrAutoSave->isActive());
    {
        ScriptedBoxes boxes;
        boxes.expect("Remove " + f.two + "\r\nAre you sure?", vbYes);
        ClickEntry(p->lstAutoCartNoPath, 0, true);
    }
    EXPECT_EQ(p->lstAutoCart->count(), 0);
    EXPECT_EQ(p->lstAutoCartNoPath->count(), 0);
    EXPECT_EQ(p->lblAutoCartTotal->text(), " 0:00:00");
    // Nothing selected: no question, nothing removed.
    p->List_DblClick(p->lstCart1);
}

// Show Paths switches all four pairs at once; the choice is not stored, so the next start shows
// what the setting says.
TEST(PlayerLists, ShowPathsIsNotStored) {
    const QString home = FreshHome();
    {
        Player p(true, home);
        p->mnuViewShowPaths->trigger();
        EXPECT_TRUE(p->mnuViewShowPaths->isChecked());
        for (QListWidget* l : {p->lstAutoCart, p->lstCart1, p->lstCart2, p->lstCart3})
            EXPECT_FALSE(l->isHidden());
        for (QListWidget* l :
             {p->lstAutoCartNoPath, p->lstCart1NoPath, p->lstCart2NoPath, p->lstCart3NoPath})
            EXPECT_TRUE(l->isHidden());
        p->SaveAndExit();
        EXPECT_EQ(ReadINI(p->IniFile, "Options", "ShowPaths", "absent"), "absent");
    }
    Player p(true, home);
    EXPECT_FALSE(p->mnuViewShowPaths->isChecked());
    EXPECT_FALSE(p->lstCart3NoPath->isHidden());
    p->mnuViewShowPaths->trigger();
    p->mnuViewShowPaths->trigger();
    EXPECT_FALSE(p->mnuViewShowPaths->isChecked());
    EXPECT_TRUE(p->lstCart3->isHidden());
}
