// Layout files: the bytes SaveLayout writes, what LoadLayout restores from saved and hand-edited
// files, the three menu commands and the autosave.
#include "player_fixture.h"

#include "audiofixtures.h"
#include "clock.h"
#include "global.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

namespace {

const QString kPlaying =
    "You can't do this while Jinglox is playing!\r\nTry again when it is not playing.";

// Replaces the entries of a list pair.
void Fill(QListWidget* full, QListWidget* twin, const QStringList& paths) {
    full->clear();
    twin->clear();
    for (const QString& p : paths) {
        full->addItem(p);
        twin->addItem(FilePart(p));
    }
}

// The TimeStamp value is the one part that changes from save to save.
QByteArray WithoutTimeStamp(QByteArray bytes) {
    const QRegularExpression re("TimeStamp=\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n");
    QString s = QString::fromUtf8(bytes);
    EXPECT_EQ(s.count(re), 1) << s.toStdString();
    return s.replace(re, "TimeStamp=*\r\n").toUtf8();
}

QByteArray Layout(const QByteArray& body) {
    return "[Header]\r\nType=Jinglox Layout File\r\n" + body;
}

} // namespace

// Exactly the keys of a layout, in their order, and the same bytes the settings store would
// have written key by key into an empty file.
TEST(PlayerLayout, SaveLayoutBytes) {
    Player p;
    const QString acr = WriteAcr(p.Path("show.acr"), {{"/m/a.wav"}, {"/m/ä b.mp3"}});
    p->LoadAutoCart(acr);
    PickGroup(p, 2);
    Fill(Ui<QListWidget>(p, "lstAutoCart"), Ui<QListWidget>(p, "lstAutoCartNoPath"),
         {"/m/ä b.mp3", "/m/x.wav"});
    Fill(Ui<QListWidget>(p, "lstCart2"), Ui<QListWidget>(p, "lstCart2NoPath"), {"/j/one.wav"});
    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
    const QString out = p.Path("out.lyt");
    SetClockForTest(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    p->SaveLayout(out);
    SetClockForTest(QDateTime());
    const QByteArray bytes = ReadBytes(out);
    EXPECT_TRUE(bytes.contains("TimeStamp=2026-03-04 05:06:0"));
    const QByteArray expected = "[Header]\r\nType=Jinglox Layout File\r\nFileName=" + out.toUtf8() +
                                "\r\nTimeStamp=*\r\n"
                                "[AutoCart]\r\nFileName=" +
                                acr.toUtf8() +
                                "\r\nGroup Number=2\r\nFile0=/m/ä b.mp3\r\nFile1=/m/x.wav\r\n"
                                "[Cart2]\r\nFile0=/j/one.wav\r\n"
                                "[Options]\r\nAutoSequence=True\r\n";
    EXPECT_EQ(WithoutTimeStamp(bytes).toStdString(), expected.toStdString());

    QByteArray keyByKey;
    const QString ts = ProfileGetString(bytes, "Header", "TimeStamp", "");
    for (auto [s, k, v] : std::initializer_list<std::tuple<QString, QString, QString>>{
             {"Header", "Type", "Jinglox Layout File"},
             {"Header", "FileName", out},
             {"Header", "TimeStamp", ts},
             {"AutoCart", "FileName", acr},
             {"AutoCart", "Group Number", "2"},
             {"AutoCart", "File0", "/m/ä b.mp3"},
             {"AutoCart", "File1", "/m/x.wav"},
             {"Cart2", "File0", "/j/one.wav"},
             {"Options", "AutoSequence", "True"}})
        ASSERT_TRUE(ProfileSetString(keyByKey, s, k, v));
    EXPECT_EQ(bytes, keyByKey);
}

// Without an AutoCart file the list entries are still written, without FileName and Group
// Number; empty lists have no section.
TEST(PlayerLayout, SaveLayoutWithoutAutoCartFile) {
    Player p;
    const QString out = p.Path("x.lyt");
    p->SaveLayout(out);
    EXPECT_EQ(WithoutTimeStamp(ReadBytes(out)).toStdString(),
              ("[Header]\r\nType=Jinglox Layout File\r\nFileName=" + out +
               "\r\nTimeStamp=*\r\n[Options]\r\nAutoSequence=False\r\n")
                  .toStdString());
    Fill(Ui<QListWidget>(p, "lstAutoCart"), Ui<QListWidget>(p, "lstAutoCartNoPath"), {"/m/a.wav"});
    p->SaveLayout(out);
    EXPECT_TRUE(ReadBytes(out).contains("\r\n[AutoCart]\r\nFile0=/m/a.wav\r\n[Options]"));
}

// A saved layout loads back into a new window as it was: lists, names, totals, file, group,
// AutoSequence.
TEST(PlayerLayout, RoundTrip) {
    const QString dir = TempDir();
    const QString a = MakeWav(dir, "a.wav", 1.0, 8000, 1);
    const QString b = MakeWav(dir, "b.wav", 2.0, 8000, 1);
    const QString acr = WriteAcr(dir + "/show.acr", {{a}, {b}, {a, b}});
    const QString saved = dir + "/round.lyt";
    {
        Player p;
        p->LoadAutoCart(acr);
        PickGroup(p, 3);
        Fill(Ui<QListWidget>(p, "lstAutoCart"), Ui<QListWidget>(p, "lstAutoCartNoPath"),
             {b, dir + "/gone.wav", a});
        Fill(Ui<QListWidget>(p, "lstCart3"), Ui<QListWidget>(p, "lstCart3NoPath"), {a});
        Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
        p->SaveLayout(saved);
    }
    Player p;
    p->LoadLayout(saved);
    EXPECT_EQ(AutoCartShown(p), acr);
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->currentText(), "3");
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->count(), 3);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")),
              (QStringList{b, dir + "/gone.wav", a}));
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCartNoPath")),
              (QStringList{"b.wav", "gone.wav", "a.wav"}));
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCartTotal")->text(), " 0:00:03");
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstCart3")), QStringList{a});
    EXPECT_EQ(Ui<QLabel>(p, "lblCart3Total")->text(), " 0:00:01");
    EXPECT_EQ(Ui<QLabel>(p, "lblCart1Total")->text(), " 0:00:00");
    EXPECT_TRUE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
    EXPECT_TRUE(Ui<QTimer>(p, "tmrAutoSave")->isActive());
}

// Hand-edited and damaged layouts: what loads, what is refused (and then nothing changes).
TEST(PlayerLayout, LoadLayoutCases) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool accepted;
        QStringList cart1;
        bool autoSeq;
    } cases[] = {
        {"runplex type in mixed case",
         "[header]\r\ntype = Runplex LAYOUT file\r\n[CART1]\r\nfile0=/a/x.wav\r\n",
         true,
         {"/a/x.wav"},
         false},
        {"gap in the numbers",
         Layout("[Cart1]\r\nFile0=/a/0.wav\r\nFile1=/a/1.wav\r\nFile3=/a/3.wav\r\n"),
         true,
         {"/a/0.wav", "/a/1.wav"},
         false},
        {"empty value ends the list",
         Layout("[Cart1]\r\nFile0=/a/0.wav\r\nFile1=\r\nFile2=/a/2\r\n"),
         true,
         {"/a/0.wav"},
         false},
        {"AutoSequence in other case",
         Layout("[Options]\r\nAutoSequence=true\r\n"),
         true,
         {},
         false},
        {"AutoSequence True", Layout("[Options]\r\nAutoSequence = True \r\n"), true, {}, true},
        {"comments, quotes, blanks, first of a name wins",
         Layout(";File0=/no\r\n[Cart1]\r\n  File0 = \"/a/q.wav\"  \r\n;File1=/no\r\n"
                "file0=/no\r\nFile1='/a/r.wav'\r\n[cart1]\r\nFile2=/no\r\n"),
         true,
         {"/a/q.wav", "/a/r.wav"},
         false},
        {"lone CR and lone LF line ends",
         "[Header]\rType=Jinglox Layout File\n[Cart1]\rFile0=/a/cr.wav\nFile1=/a/lf.wav",
         true,
         {"/a/cr.wav", "/a/lf.wav"},
         false},
        {"Windows-1252 text",
         Layout("[Cart1]\r\nFile0=/a/caf\xe9.wav\r\n"),
         true,
         {"/a/caf\u00e9.wav"},
         false},
        {"other type",
         "[Header]\r\nType=Jinglox Layout File 2\r\n[Cart1]\r\nFile0=/a\r\n",
         false,
         {},
         false},
        {"no header", "[Cart1]\r\nFile0=/a/x.wav\r\n", false, {}, false},
        {"empty file", "", false, {}, false},
        {"binary",
         QByteArray("\x00\x01\x02\xff\xfe[Header]\x00Type=Jinglox Layout File", 38),
         false,
         {},
         false},
        {"one huge line", QByteArray(8 << 20, 'x'), false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        Fill(Ui<QListWidget>(p, "lstCart1"), Ui<QListWidget>(p, "lstCart1NoPath"), {"/before.wav"});
        const QString path = p.Path("case.lyt");
        WriteBytes(path, c.bytes);
        ScriptedBoxes boxes;
        if (!c.accepted)
            boxes.expect("Not a valid Layout File!", vbOK, QString(), vbExclamation);
        p->LoadLayout(path);
        if (c.accepted) {
            EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstCart1")), c.cart1);
            EXPECT_EQ(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked(), c.autoSeq);
            EXPECT_EQ(Ui<QListWidget>(p, "lstCart1NoPath")->count(), c.cart1.size());
        } else {
            EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstCart1")), QStringList{"/before.wav"});
        }
    }
}

// A missing layout file is refused; a layout whose AutoCart file is gone loads without it.
TEST(PlayerLayout, MissingFiles) {
    Player p;
    {
        ScriptedBoxes boxes;
        boxes.expect("Not a valid Layout File!", vbOK);
        p->LoadLayout(p.Path("nowhere.lyt"));
    }
    WriteBytes(p.Path("gone.lyt"),
               Layout("[AutoCart]\r\nFileName=/gone/show.acr\r\nGroup Number=4\r\n"
                      "File0=/gone/a.wav\r\n"));
    p->LoadLayout(p.Path("gone.lyt"));
    EXPECT_EQ(AutoCartShown(p), "");
    EXPECT_EQ(GroupShown(p), 0);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{"/gone/a.wav"});
}

// Loading a layout while an AutoCart file is loaded asks the unload question first; a No keeps
// the file loaded while its list is replaced.
TEST(PlayerLayout, LoadAsksToUnloadFirst) {
    Player p;
    const QString acr = WriteAcr(p.Path("a.acr"), {{"/m/a.wav"}});
    p->LoadAutoCart(acr);
    WriteBytes(p.Path("l.lyt"), Layout("[AutoCart]\r\nFile0=/m/z.wav\r\n"));
    {
        ScriptedBoxes boxes;
        boxes.expect("Unload this AutoCart File?\r\n" + acr, vbNo);
        p->LoadLayout(p.Path("l.lyt"));
    }
    EXPECT_NE(AutoCartShown(p), "");
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{"/m/z.wav"});
}

// The menu commands: Load and Clear are refused while anything plays, Save is not; Clear asks
// with No as the default and empties everything on Yes.
TEST(PlayerLayout, MenuCommands) {
    Player p;
    Fill(Ui<QListWidget>(p, "lstCart1"), Ui<QListWidget>(p, "lstCart1NoPath"), {"/a/x.wav"});
    DeckOf(p)->PlayingList = "cart3";
    {
        ScriptedBoxes boxes;
        boxes.expect(kPlaying, vbOK, QString(), vbInformation);
        boxes.expect(kPlaying, vbOK, QString(), vbInformation);
        Ui<QAction>(p, "mnuLoadLayout")->trigger();
        Ui<QAction>(p, "mnuClearLayout")->trigger();
    }
    {
        ScriptedDialogs dialogs;
        dialogs.answer(p.Path("mine"));
        Ui<QAction>(p, "mnuSaveLayout")->trigger();
        EXPECT_EQ(dialogs.titles, QStringList{"Save Layout"});
    }
    // The name had no extension: the layout filter's is added, so Load Layout lists the file.
    EXPECT_FALSE(QFile::exists(p.Path("mine")));
    EXPECT_EQ(ReadINI(p.Path("mine.lyt"), "Cart1", "File0", ""), "/a/x.wav");
    DeckOf(p)->PlayingList.clear();
    {
        ScriptedBoxes boxes;
        boxes.expect("Clear Layout - Are you sure?", vbYes, "Clear Layout",
                     vbYesNo | vbQuestion | vbDefaultButton2);
        Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
        Ui<QAction>(p, "mnuClearLayout")->trigger();
    }
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart1")->count(), 0);
    EXPECT_EQ(Ui<QListWidget>(p, "lstCart1NoPath")->count(), 0);
    EXPECT_EQ(Ui<QLabel>(p, "lblCart1Total")->text(), " 0:00:00");
    EXPECT_FALSE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
    {
        ScriptedDialogs dialogs;
        dialogs.answer(p.Path("mine.lyt"));
        Ui<QAction>(p, "mnuLoadLayout")->trigger();
        EXPECT_EQ(dialogs.titles, QStringList{"Load Layout File"});
    }
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstCart1")), QStringList{"/a/x.wav"});
}

// A burst of requests gives one save about a second after the first; the timer is then idle.
TEST(PlayerLayout, AutosaveBurst) {
    Player p;
    QFile::remove(AutoSaveLayoutPath());
    p->RequestAutoSave();
    const int first = Ui<QTimer>(p, "tmrAutoSave")->remainingTime();
    Fill(Ui<QListWidget>(p, "lstCart2"), Ui<QListWidget>(p, "lstCart2NoPath"), {"/a/1.wav"});
    Ui<QCheckBox>(p, "chkAutoSeq")->click();
    EXPECT_LE(Ui<QTimer>(p, "tmrAutoSave")->remainingTime(), first);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(AutoSaveLayoutPath()); }, 5000));
    EXPECT_FALSE(Ui<QTimer>(p, "tmrAutoSave")->isActive());
    EXPECT_EQ(ReadINI(AutoSaveLayoutPath(), "Cart2", "File0", ""), "/a/1.wav");
    EXPECT_EQ(ReadINI(AutoSaveLayoutPath(), "Options", "AutoSequence", ""), "True");
}

// A save that cannot be written says so once, with the settings store's message; a list entry
// holding a line break is left out and reported, the rest is written.
TEST(PlayerLayout, SaveFailuresAreReportedOnce) {
    Player p;
    {
        ScriptedBoxes boxes;
        boxes.expect("Error writing to INI file!\r\n" + p.Path("no/such/dir/x.lyt") +
                         "\r\nThe directory does not exist",
                     vbOK);
        p->SaveLayout(p.Path("no/such/dir/x.lyt"));
    }
    Fill(Ui<QListWidget>(p, "lstCart1"), Ui<QListWidget>(p, "lstCart1NoPath"),
         {"/a/one.wav", "/a/two\nFile9=/evil.wav", "/a/three.wav"});
    {
        ScriptedBoxes boxes;
        boxes.expect("Error writing to INI file!\r\n" + p.Path("x.lyt") +
                         "\r\nA value or name holds a line break",
                     vbOK);
        p->SaveLayout(p.Path("x.lyt"));
    }
    const QByteArray bytes = ReadBytes(p.Path("x.lyt"));
    EXPECT_FALSE(bytes.contains("evil"));
    EXPECT_TRUE(bytes.contains("File0=/a/one.wav\r\nFile2=/a/three.wav\r\n"));
}

// The autosave keeps the selector in step with an edited AutoCart file.
TEST(PlayerLayout, AutosaveRefreshesSelectorAfterAnEdit) {
    Player p;
    const QString acr = WriteAcr(p.Path("a.acr"), {{"/m/a.wav"}});
    WriteBytes(p.Path("l.lyt"), Layout("[AutoCart]\r\nFileName=" + acr.toUtf8() +
                                       "\r\nGroup Number=1\r\nFile0=/m/a.wav\r\n"));
    p->LoadLayout(p.Path("l.lyt"));
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->count(), 1);
    WriteAcr(acr, {{"/m/a.wav"}, {"/m/b.wav"}});
    RunAutoSave(p);
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->count(), 2);
}
