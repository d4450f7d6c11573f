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
    Fill(Ui<QListWidget>(p, "lstCart2"), Ui<QListWidget>(p, "lstCart2NoPath"),
         {f.two, f.dir + "/missing.wav", f.three});
    DeckOf(p)->PlayingList = "autocart";
    ClickEntry(Ui<QListWidget>(p, "lstCart2NoPath"), 2);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->currentRow(), 2);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2NoPath")->currentRow(), 2);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->toolTip(), f.three);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2NoPath")->toolTip(), f.three);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:03   Subtotal: 0:00:05");

    ClickEntry(Ui<QListWidget>(p, "lstCart2NoPath"), 1);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:00   Subtotal: 0:00:02");

    DeckOf(p)->PlayingList = "cart2";
    ClickEntry(Ui<QListWidget>(p, "lstCart2NoPath"), 0);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->currentRow(), 0);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->toolTip(), f.two);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:00   Subtotal: 0:00:02");

    // With full paths shown, a click there selects the twin.
    DeckOf(p)->PlayingList.clear();
    Ui<QAction>(p, "mnuViewShowPaths")->trigger();
    ClickEntry(Ui<QListWidget>(p, "lstCart2"), 2);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2NoPath")->currentRow(), 2);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:03   Subtotal: 0:00:05");
}

// A click on the entry already selected shows its details again, after panel 2 has shown
// another list's entry; giving a list the focus selects nothing and shows nothing.
TEST(PlayerLists, ClickAgainShowsDetailsAndFocusShowsNothing) {
    Carts f;
    Player p;
    p->show();
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.w.get()));
    Fill(Ui<QListWidget>(p, "lstCart1"), Ui<QListWidget>(p, "lstCart1NoPath"), {f.two});
    Fill(Ui<QListWidget>(p, "lstCart2"), Ui<QListWidget>(p, "lstCart2NoPath"), {f.three});
    ClickEntry(Ui<QListWidget>(p, "lstCart1NoPath"), 0);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:02   Subtotal: 0:00:02");
    ClickEntry(Ui<QListWidget>(p, "lstCart2NoPath"), 0);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:03   Subtotal: 0:00:03");
    ClickEntry(Ui<QListWidget>(p, "lstCart1NoPath"), 0);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:02   Subtotal: 0:00:02");

    Fill(Ui<QListWidget>(p, "lstCart3"), Ui<QListWidget>(p, "lstCart3NoPath"), {f.three, f.two});
    Ui<StatusBar>(p, "StatusBar1")->setPanelText(2, QString());
    Ui<QListWidget>(p, "lstCart3NoPath")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return Ui<QListWidget>(p, "lstCart3NoPath")->hasFocus(); }));
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "");
    EXPECT_TRUE(Ui<QListWidget>(p, "lstCart3")->selectedItems().isEmpty());
    EXPECT_TRUE(Ui<QListWidget>(p, "lstCart3NoPath")->selectedItems().isEmpty());
    // The arrow keys then select, as a click would.
    QTest::keyClick(Ui<QListWidget>(p, "lstCart3NoPath"), Qt::Key_Down);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart3")->currentRow(), 1);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:02   Subtotal: 0:00:05");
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
    Fill(Ui<QListWidget>(p, "lstCart2"), Ui<QListWidget>(p, "lstCart2NoPath"), {x, y});
    Ui<QPushButton>(p, "cmdCart2Play")->click(); // plays x and y to their ends
    ASSERT_TRUE(WaitUntil([&] { return DeckOf(p)->PlayingList.isEmpty(); }));
    ASSERT_TRUE(Ui<QListWidget>(p, "lstCart2")->selectedItems().isEmpty());
    ClickEntry(Ui<QListWidget>(p, "lstCart2NoPath"), 1);
    EXPECT_TRUE(Ui<QListWidget>(p, "lstCart2")->item(1)->isSelected());
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart2")->toolTip(), y);
    EXPECT_EQ(Ui<StatusBar>(p, "StatusBar1")->panelText(2), "File: 0:00:00   Subtotal: 0:00:00");
}

// A double click asks; No keeps the entry, Yes removes it from both lists, recomputes the total
// and requests an autosave. The AutoCart file itself is not touched.
TEST(PlayerLists, DoubleClickRemoves) {
    Carts f;
    Player p;
    p->show();
    Fill(Ui<QListWidget>(p, "lstAutoCart"), Ui<QListWidget>(p, "lstAutoCartNoPath"),
         {f.two, f.three});
    {
        ScriptedBoxes boxes;
        boxes.expect("Remove " + f.three + "\r\nAre you sure?", vbNo, QString(),
                     vbYesNo | vbQuestion);
        ClickEntry(Ui<QListWidget>(p, "lstAutoCartNoPath"), 1, true);
    }
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 2);
    Ui<QTimer>(p, "tmrAutoSave")->stop();
    {
        ScriptedBoxes boxes;
        boxes.expect("Remove " + f.three + "\r\nAre you sure?", vbYes);
        ClickEntry(Ui<QListWidget>(p, "lstAutoCartNoPath"), 1, true);
    }
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{f.two});
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCartNoPath")), QStringList{"two.wav"});
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCartTotal")->text(), " 0:00:02");
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->toolTip(), "");
    EXPECT_TRUE(Ui<QTimer>(p, "tmrAutoSave")->isActive());
    {
        ScriptedBoxes boxes;
        boxes.expect("Remove " + f.two + "\r\nAre you sure?", vbYes);
        ClickEntry(Ui<QListWidget>(p, "lstAutoCartNoPath"), 0, true);
    }
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 0);
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCartNoPath")->count(), 0);
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCartTotal")->text(), " 0:00:00");
    // Nothing to select: no question, nothing removed.
    QTest::mouseDClick(Ui<QListWidget>(p, "lstCart1NoPath")->viewport(), Qt::LeftButton, {},
                       QPoint(5, 5));
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->count(), 0);
}

// Show Paths switches all four pairs at once; the choice is not stored, so the next start shows
// what the setting says.
TEST(PlayerLists, ShowPathsIsNotStored) {
    const QString home = FreshHome();
    {
        Player p(true, home);
        Ui<QAction>(p, "mnuViewShowPaths")->trigger();
        EXPECT_TRUE(Ui<QAction>(p, "mnuViewShowPaths")->isChecked());
        for (QListWidget* l : {Ui<QListWidget>(p, "lstAutoCart"), Ui<QListWidget>(p, "lstCart1"),
                               Ui<QListWidget>(p, "lstCart2"), Ui<QListWidget>(p, "lstCart3")})
            EXPECT_FALSE(l->isHidden());
        for (QListWidget* l :
             {Ui<QListWidget>(p, "lstAutoCartNoPath"), Ui<QListWidget>(p, "lstCart1NoPath"),
              Ui<QListWidget>(p, "lstCart2NoPath"), Ui<QListWidget>(p, "lstCart3NoPath")})
            EXPECT_TRUE(l->isHidden());
        p->SaveAndExit();
        EXPECT_EQ(ReadINI(p->SettingsFile(), "Options", "ShowPaths", "absent"), "absent");
    }
    Player p(true, home);
    EXPECT_FALSE(Ui<QAction>(p, "mnuViewShowPaths")->isChecked());
    EXPECT_FALSE(Ui<QListWidget>(p, "lstCart3NoPath")->isHidden());
    Ui<QAction>(p, "mnuViewShowPaths")->trigger();
    Ui<QAction>(p, "mnuViewShowPaths")->trigger();
    EXPECT_FALSE(Ui<QAction>(p, "mnuViewShowPaths")->isChecked());
    EXPECT_TRUE(Ui<QListWidget>(p, "lstCart3")->isHidden());
}
