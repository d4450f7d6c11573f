// The temporary list editor, opened from the main window's Edit buttons as an operator would.
#include "audiofixtures.h"
#include "frmadd.h"
#include "frmfavorites.h"
#include "global.h"
#include "msgbox.h"
#include "playerfixture.h"
#include "statusbar.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ListEditor : public ::testing::Test {
protected:
    void SetUp() override {
        home = FreshHome();
        audio = TempDir();
        MakeWav(audio, "one.wav", 1.0, 8000, 1, 16);
        MakeWav(audio, "two.wav", 2.0, 8000, 1, 16);
        MakeWav(audio, "Three.WAV", 3.0, 8000, 1, 16);
        WriteBytes(JoinPath(audio, "notes.txt"), "not audio");
        w = StartPlayer();
        w->WaveDir = audio;
    }
    // Clicks the Edit button and lets act work the dialog.
    void Edit(QPushButton* button, const std::function<void(frmAdd&)>& act) {
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            auto* d = qobject_cast<frmAdd*>(modal);
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            if (d->isVisible())
                d->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(seen);
    }
    void Fill(QListWidget* list, QListWidget* twin, const QStringList& names) {
        for (const QString& n : names) {
            list->addItem(JoinPath(audio, n));
            twin->addItem(n);
        }
    }
    static QStringList Items(QListWidget* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    static void Pick(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }
    QString home, audio;
    std::unique_ptr<frmJinglox> w;
};

} // namespace

// An idle cart opens in edit mode with its entries; files are added, inserted and removed, and
// "Do&ne" replaces the cart and its total and asks for a layout save.
TEST_F(ListEditor, EditIdleCart) {
    Fill(Ui<QListWidget>(w, "lstCart1"), Ui<QListWidget>(w, "lstCart1NoPath"),
         {"one.wav", "two.wav"});
    Edit(Ui<QPushButton>(w, "cmdCart1Edit"), [&](frmAdd& d) {
        EXPECT_FALSE(d.AddMode());
        EXPECT_EQ(d.windowTitle(), "Edit Cart 1...");
        EXPECT_EQ(d.lblList1->text(), "Fil&es:");
        EXPECT_EQ(Items(d.List1NoPath), QStringList({"one.wav", "two.wav"}));
        EXPECT_EQ(Items(d.File1), QStringList({"one.wav", "Three.WAV", "two.wav"}));
        EXPECT_EQ(d.StatusBar1->panelText(1), audio);
        EXPECT_EQ(d.lblTotalTime->text(), " 0:00:03");

        Pick(d.File1, "Three.WAV");
        EXPECT_EQ(d.lblSeconds->text(), " 0:00:03");
        // "Add &Before" needs a chosen entry.
        QTest::mouseClick(d.cmdAddBefore, Qt::LeftButton);
        EXPECT_EQ(d.List1->count(), 2);
        Pick(d.List1NoPath, "two.wav");
        EXPECT_EQ(d.List1->currentRow(), 1);
        EXPECT_EQ(d.StatusBar1->panelText(2), "File: 0:00:02   Subtotal: 0:00:03");
        QTest::mouseClick(d.cmdAddBefore, Qt::LeftButton);
        QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
        EXPECT_EQ(Items(d.List1NoPath),
                  QStringList({"one.wav", "Three.WAV", "two.wav", "Three.WAV"}));
        EXPECT_EQ(d.lblTotalTime->text(), " 0:00:09");

        ScriptedBoxes boxes;
        boxes.expect("Remove " + JoinPath(audio, "one.wav") + "?", vbYes, QString(),
                     vbYesNo | vbQuestion);
        Pick(d.List1NoPath, "one.wav");
        QTest::mouseClick(d.cmdRemove, Qt::LeftButton);
        QTest::mouseClick(d.cmdDone, Qt::LeftButton);
    });
    EXPECT_EQ(Items(Ui<QListWidget>(w, "lstCart1")),
              QStringList({JoinPath(audio, "Three.WAV"), JoinPath(audio, "two.wav"),
                           JoinPath(audio, "Three.WAV")}));
    EXPECT_EQ(Items(Ui<QListWidget>(w, "lstCart1NoPath")),
              QStringList({"Three.WAV", "two.wav", "Three.WAV"}));
    EXPECT_EQ(Ui<QLabel>(w, "lblCart1Total")->text(), " 0:00:08");
    EXPECT_TRUE(Ui<QTimer>(w, "tmrAutoSave")->isActive());
}

// The list editor lists FLAC, Ogg and Opus files and adds them; a file that cannot be played is
// refused with the file named, before and after a chosen entry alike.
TEST_F(ListEditor, OnlyPlayableFilesAreAdded) {
    MakeEncoded(audio, "four.flac", 1.0);
    WriteBytes(JoinPath(audio, "fake.flac"), QByteArray(100, 'x'));
    Edit(Ui<QPushButton>(w, "cmdCart2Edit"), [&](frmAdd& d) {
        EXPECT_EQ(Items(d.File1),
                  QStringList({"fake.flac", "four.flac", "one.wav", "Three.WAV", "two.wav"}));
        Pick(d.File1, "four.flac");
        QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
        EXPECT_EQ(d.lblTotalTime->text(), " 0:00:01");
        Pick(d.File1, "fake.flac");
        const QString refused = "Not a playable audio file (WAV, MP3, FLAC, Ogg, Opus)\r\n" +
                                JoinPath(audio, "fake.flac");
        ScriptedBoxes boxes;
        boxes.expect(refused, vbOK, "Edit Cart 2...");
        QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
        Pick(d.List1NoPath, "four.flac");
        Pick(d.File1, "fake.flac");
        boxes.expect(refused, vbOK, "Edit Cart 2...");
        QTest::mouseClick(d.cmdAddBefore, Qt::LeftButton);
        EXPECT_EQ(Items(d.List1NoPath), QStringList({"four.flac"}));
        QTest::mouseClick(d.cmdDone, Qt::LeftButton);
    });
    EXPECT_EQ(Items(Ui<QListWidget>(w, "lstCart2NoPath")), QStringList({"four.flac"}));
    EXPECT_EQ(Ui<QLabel>(w, "lblCart2Total")->text(), " 0:00:01");
}

// "&Cancel" after changes leaves the list as it was; its total is recomputed all the same.
// "Do&ne" with an emptied list empties the main window's list.
TEST_F(ListEditor, CancelAndEmpty) {
    Fill(Ui<QListWidget>(w, "lstCart3"), Ui<QListWidget>(w, "lstCart3NoPath"),
         {"one.wav", "two.wav", "Three.WAV"});
    ASSERT_NE(Ui<QLabel>(w, "lblCart3Total")->text(), " 0:00:06"); // not totalled yet
    Edit(Ui<QPushButton>(w, "cmdCart3Edit"), [&](frmAdd& d) {
        ScriptedBoxes boxes;
        boxes.expect("Remove " + JoinPath(audio, "two.wav") + "?", vbYes, QString(),
                     vbYesNo | vbQuestion | vbDefaultButton2);
        // A double-click in the name list removes the same entry from both lists, No the
        // default.
        Pick(d.List1NoPath, "two.wav");
        QTest::mouseDClick(d.List1NoPath->viewport(), Qt::LeftButton, {},
                           d.List1NoPath->visualItemRect(d.List1NoPath->item(1)).center());
        EXPECT_EQ(Items(d.List1),
                  QStringList({JoinPath(audio, "one.wav"), JoinPath(audio, "Three.WAV")}));
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(Ui<QListWidget>(w, "lstCart3")->count(), 3);
    EXPECT_EQ(Ui<QLabel>(w, "lblCart3Total")->text(), " 0:00:06");

    Edit(Ui<QPushButton>(w, "cmdCart3Edit"), [&](frmAdd& d) {
        d.List1->clear();
        d.List1NoPath->clear();
        QTest::mouseClick(d.cmdDone, Qt::LeftButton);
    });
    EXPECT_EQ(Ui<QListWidget>(w, "lstCart3")->count(), 0);
    EXPECT_EQ(Ui<QListWidget>(w, "lstCart3NoPath")->count(), 0);
    EXPECT_EQ(Ui<QLabel>(w, "lblCart3Total")->text(), " 0:00:00");
}

// A list that plays opens in add mode, empty; "Do&ne" appends to it and its countdown grows by
// the added length.
TEST_F(ListEditor, AddToPlayingList) {
    Fill(Ui<QListWidget>(w, "lstCart2"), Ui<QListWidget>(w, "lstCart2NoPath"), {"two.wav"});
    QTest::mouseClick(Ui<QPushButton>(w, "cmdCart2Play"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return DeckOf(w)->Wave1->WaveState() == 1; }));
    Edit(Ui<QPushButton>(w, "cmdCart2Edit"), [&](frmAdd& d) {
        EXPECT_TRUE(d.AddMode());
        EXPECT_EQ(d.windowTitle(), "Add Cart 2...");
        EXPECT_EQ(d.lblList1->text(), "Fil&es to be added:");
        EXPECT_EQ(d.List1->count(), 0);
        Pick(d.File1, "Three.WAV");
        QTest::mouseDClick(d.File1->viewport(), Qt::LeftButton, {},
                           d.File1->visualItemRect(d.File1->currentItem()).center());
        QTest::mouseClick(d.cmdDone, Qt::LeftButton);
    });
    EXPECT_EQ(Items(Ui<QListWidget>(w, "lstCart2NoPath")), QStringList({"two.wav", "Three.WAV"}));
    EXPECT_EQ(Ui<QLabel>(w, "lblCart2Total")->text(), " 0:00:05");
    // The playing file and the one added after it, once measured; the run has it ready to
    // follow once it is opened.
    EXPECT_TRUE(WaitUntil([&] { return DeckOf(w)->TotalRemaining == 5000; }))
        << DeckOf(w)->TotalRemaining;
    EXPECT_TRUE(WaitUntil([&] {
        return DeckOf(w)->State().nextPath == JoinPath(audio, "Three.WAV");
    })) << DeckOf(w)->State().nextPath.toStdString();
    QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
    EXPECT_TRUE(DeckOf(w)->PlayingList.isEmpty());
}

// With an AutoCart file loaded its Edit button warns first that the changes are not kept.
TEST_F(ListEditor, AutoCartWarning) {
    const QString acr = JoinPath(audio, "show.acr");
    WriteBytes(acr, "[Jinglox AutoCart File]\r\n[Group 1]\r\n" +
                        JoinPath(audio, "one.wav").toUtf8() + "\r\n\r\n[End]\r\n");
    w->LoadAutoCart(acr);
    ScriptedBoxes boxes;
    boxes.expect("Changes made here are not permanent.\r\nTo make permanent changes, use the "
                 "AutoCart Editor\r\nto edit this AutoCart file.\r\n" +
                     AutoCartShown(w),
                 vbOK, QString(), vbOKOnly | vbInformation);
    Edit(Ui<QPushButton>(w, "cmdAutoCartEdit"), [&](frmAdd& d) {
        EXPECT_EQ(d.windowTitle(), "Edit Auto Cart...");
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
}

// The directory: a vanished one falls back to the program directory; Choose Wave Directory and
// a favourite move the file list, and the new directory stays for the next opening.
TEST_F(ListEditor, Directories) {
    w->WaveDir = JoinPath(audio, "gone");
    const QString other = TempDir();
    MakeWav(other, "four.wav", 0.5, 8000, 1, 16);
    const QString favourite = TempDir();
    MakeWav(favourite, "five.wav", 0.5, 8000, 1, 16);
    WriteBytes(JoinPath(home, "Favorite.dir"), (favourite + "\r\n").toUtf8());
    ScriptedDialogs dialogs;
    dialogs.answer(other);
    Edit(Ui<QPushButton>(w, "cmdCart1Edit"), [&](frmAdd& d) {
        EXPECT_EQ(d.File1Path(), home);
        QTest::mouseClick(d.cmdChooseWaveDir, Qt::LeftButton);
        EXPECT_EQ(Items(d.File1), QStringList({"four.wav"}));
        EXPECT_EQ(d.StatusBar1->panelText(1), other + "/");
        OnNextModal(
            [&](QWidget* modal) {
                auto* f = qobject_cast<frmFavorites*>(modal);
                ASSERT_NE(f, nullptr);
                f->lstFavorites->setCurrentRow(0);
                QTest::mouseClick(f->cmdGoTo, Qt::LeftButton);
            },
            &d);
        QTest::mouseClick(d.cmdFavorites, Qt::LeftButton);
        EXPECT_EQ(Items(d.File1), QStringList({"five.wav"}));
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    EXPECT_EQ(w->WaveDir, favourite);
}

// Preview plays the selected file on the dialog's own control; deleting a previewed file
// releases it first, and a chosen entry of it stays in the list.
TEST_F(ListEditor, PreviewAndDelete) {
    MakeWav(audio, "long.wav", 5.0, 8000, 1, 16);
    Edit(Ui<QPushButton>(w, "cmdCart1Edit"), [&](frmAdd& d) {
        Pick(d.File1, "long.wav");
        QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
        QTest::mouseClick(d.cmdPlay, Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return d.Wave1->WavePosition() > 0; }));
        EXPECT_EQ(d.Wave1->WaveState(), 1);
        EXPECT_NE(DeckOf(w)->Wave1->WaveState(), 1);
        QTest::mouseClick(d.cmdStop, Qt::LeftButton);
        EXPECT_EQ(d.Wave1->WaveState(), 4);
        QTest::mouseClick(d.cmdPlay, Qt::LeftButton);

        ScriptedBoxes boxes;
        boxes.expect("Delete file: " + JoinPath(audio, "long.wav"), vbYes, "Confirm Delete",
                     vbYesNo | vbQuestion | vbDefaultButton2);
        QTest::mouseClick(d.cmdDelete, Qt::LeftButton);
        EXPECT_FALSE(QFile::exists(JoinPath(audio, "long.wav")));
        EXPECT_TRUE(d.File1->findItems("long.wav", Qt::MatchExactly).isEmpty());
        EXPECT_EQ(d.List1->count(), 1);
        EXPECT_NE(d.Wave1->WaveState(), 1);

        // Nothing selected: neither preview nor deletion does anything.
        d.File1->clearSelection();
        QTest::mouseClick(d.cmdDelete, Qt::LeftButton);
        QTest::mouseClick(d.cmdPlay, Qt::LeftButton);
        EXPECT_NE(d.Wave1->WaveState(), 1);
    });
}

// On air, a preview on the device of the programme asks first (No is the default): No keeps it
// off the air, Yes plays it. Both outputs on the system default are one device.
TEST_F(ListEditor, PreviewOnAirAsksFirst) {
    Fill(Ui<QListWidget>(w, "lstCart2"), Ui<QListWidget>(w, "lstCart2NoPath"), {"two.wav"});
    QTest::mouseClick(Ui<QPushButton>(w, "cmdCart2Play"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return DeckOf(w)->Wave1->WaveState() == 1; }));
    Edit(Ui<QPushButton>(w, "cmdCart1Edit"), [&](frmAdd& d) {
        Pick(d.File1, "one.wav");
        {
            ScriptedBoxes boxes;
            boxes.expect("Preview plays on the on-air output. Play anyway?", vbNo, QString(),
                         vbYesNo | vbQuestion | vbDefaultButton2);
            boxes.expect("Preview plays on the on-air output. Play anyway?", vbYes);
            QTest::mouseClick(d.cmdPlay, Qt::LeftButton);
            EXPECT_NE(d.Wave1->WaveState(), 1);
            QTest::mouseClick(d.cmdPlay, Qt::LeftButton);
            EXPECT_EQ(d.Wave1->WaveState(), 1);
        }
        QTest::mouseClick(d.cmdStop, Qt::LeftButton);
    });
    QTest::mouseClick(Ui<QPushButton>(w, "cmdStop"), Qt::LeftButton);
}

// The file's time follows a selection made with the arrow keys.
TEST_F(ListEditor, TimeFollowsKeyboardSelection) {
    Edit(Ui<QPushButton>(w, "cmdCart1Edit"), [&](frmAdd& d) {
        Pick(d.File1, "one.wav");
        EXPECT_EQ(d.lblSeconds->text(), " 0:00:01");
        QTest::keyClick(d.File1, Qt::Key_Down);
        EXPECT_EQ(d.lblSeconds->text(), " 0:00:03"); // Three.WAV
        QTest::keyClick(d.File1, Qt::Key_Down);
        EXPECT_EQ(d.lblSeconds->text(), " 0:00:02");
    });
}
