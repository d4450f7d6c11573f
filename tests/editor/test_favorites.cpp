// The favourite directories dialog, driven through its buttons with an owner status bar.
#include "frmfavorites.h"
#include "global.h"
#include "statusbar.h"
#include "testenv.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Owner {
    StatusBar bar;
    explicit Owner(const QString& current) { bar.setPanelText(1, current); }
};

void Click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

void Select(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

QStringList Entries(const frmFavorites& d) {
    QStringList out;
    for (int i = 0; i < d.lstFavorites->count(); ++i)
        out << d.lstFavorites->item(i)->text();
    return out;
}
} // namespace

TEST(FavoritesFile, ReadsLinesAsTheyWereWritten) {
    struct Case {
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"", {}},
        {"/a/\r\n", {"/a/"}},
        {"/a/\r\n/b/", {"/a/", "/b/"}},             // last line without an end
        {"/a/\r\n\r\n/a/\r\n", {"/a/", "", "/a/"}}, // empty line and duplicates kept
        {"/a/\n/b/\r/c/\r\n", {"/a/", "/b/", "/c/"}},
        {"/m\xfasica/\r\n", {QString::fromUtf8("/m\xc3\xbasica/")}}, // older 8-bit files
        {"/m\xc3\xbasica/\r\n", {QString::fromUtf8("/m\xc3\xbasica/")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFavorites(c.bytes), c.entries) << c.bytes.toStdString();
    EXPECT_EQ(FavoritesBytes({"/a/", "", QString::fromUtf8("/m\xc3\xbasica/")}),
              QByteArray("/a/\r\n\r\n/m\xc3\xbasica/\r\n"));
}

// First use: no file; Add Current then Save creates it with one line and closes the dialog.
TEST(Favorites, AddCurrentAndSaveCreatesTheFile) {
    const QString home = FreshHome();
    Owner owner("/srv/audio/spots/");
    frmFavorites d(&owner.bar);
    d.show();
    EXPECT_EQ(d.lstFavorites->count(), 0);
    Click(d.cmdAddCurrent);
    Click(d.cmdSave);
    EXPECT_EQ(ReadBytes(home + "/Favorite.dir"), QByteArray("/srv/audio/spots/\r\n"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(owner.bar.panelText(1), "/srv/audio/spots/");
}

// Cancel after adding and deleting leaves the file as it was; Delete needs a selection and
// leaves none behind.
TEST(Favorites, CancelKeepsTheFile) {
    const QString home = FreshHome();
    const QByteArray before = "/a/\r\n/b/\r\n/a/\r\n";
    WriteBytes(home + "/Favorite.dir", before);
    Owner owner("/c/");
    frmFavorites d(&owner.bar);
    d.show();
    ASSERT_EQ(Entries(d), QStringList({"/a/", "/b/", "/a/"}));
    Click(d.cmdDelete); // nothing selected
    EXPECT_EQ(d.lstFavorites->count(), 3);
    Select(d.lstFavorites, 1);
    Click(d.cmdDelete);
    EXPECT_EQ(Entries(d), QStringList({"/a/", "/a/"}));
    Click(d.cmdDelete); // the selection went with the entry
    EXPECT_EQ(d.lstFavorites->count(), 2);
    Click(d.cmdAddCurrent);
    Click(d.cmdCancel);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(ReadBytes(home + "/Favorite.dir"), before);
}

// Go To writes an existing directory into the owner's panel; a vanished one is refused and stays
// listed; an empty entry is never written.
TEST(Favorites, GoToExistingAndMissingDirectories) {
    const QString home = FreshHome();
    const QString there = TempDir();
    const QString gone = there + "/gone/";
    WriteBytes(home + "/Favorite.dir", (gone + "\r\n\r\n" + there + "/\r\n").toUtf8());
    Owner owner("/c/");
    frmFavorites d(&owner.bar);
    d.show();
    {
        ScriptedBoxes boxes;
        boxes.expect("Directory not found!").expect("Directory not found!");
        Select(d.lstFavorites, 0);
        Click(d.cmdGoTo);
        Select(d.lstFavorites, 1);
        Click(d.cmdGoTo);
    }
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.lstFavorites->count(), 3);
    EXPECT_EQ(owner.bar.panelText(1), "/c/");

    // A double click is Go To.
    const QRect r = d.lstFavorites->visualItemRect(d.lstFavorites->item(2));
    QTest::mouseClick(d.lstFavorites->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(d.lstFavorites->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(owner.bar.panelText(1), there + "/");
}

// A favourites file that cannot be written: nothing is said, the dialog stays open.
TEST(Favorites, UnwritableFileKeepsTheDialogOpen) {
    const QString home = FreshHome();
    ASSERT_TRUE(QDir(home).mkdir("Favorite.dir")); // a directory in the file's place
    Owner owner("/c/");
    frmFavorites d(&owner.bar);
    d.show();
    EXPECT_EQ(d.lstFavorites->count(), 0);
    Click(d.cmdAddCurrent);
    Click(d.cmdSave);
    EXPECT_TRUE(d.isVisible());
    Click(d.cmdCancel);
    EXPECT_FALSE(d.isVisible());
}
