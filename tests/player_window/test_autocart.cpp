// Loading AutoCart files, stepping through their groups, the group selector, unloading, and
// files that are damaged or vanish while loaded.
#include "player_fixture.h"

#include "audiofixtures.h"
#include "commondialog.h"
#include "deckworker.h"
#include "global.h"
#include "lengths.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

const QString kPlaying =
    "You can't do this while the AutoCart list is playing!\r\nTry again when it is not playing.";

QStringList Items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Three groups of real WAV files of 1, 2 and 3 seconds.
struct ThreeGroups {
    QString dir = TempDir();
    QString a = MakeWav(dir, "a.wav", 1.0, 8000, 1);
    QString b = MakeWav(dir, "b.wav", 2.0, 8000, 1);
    QString c = MakeWav(dir, "c.wav", 3.0, 8000, 1);
    QString acr = WriteAcr(dir + "/show.acr", {{a, b}, {c}, {a, c}});
};

void LoadByDialog(Player& p, const QString& path) {
    ScriptedDialogs dialogs;
    dialogs.answer(path);
    Ui<QAction>(p, "mnuLoadAutoCart")->trigger();
}

} // namespace

// Loading shows group 1 with its total and fills the selector; AutoSequence stays as it was and
// nothing is asked to play. The dialog opens in the editor's default directory.
TEST(PlayerAutoCart, LoadShowsFirstGroup) {
    ThreeGroups f;
    Player p;
    WriteBytes(p.Path("Sequara.ini"), "[General]\r\nDefault Dir=" + f.dir.toUtf8() + "\r\n");
    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
    QString initDir, title, filter;
    SetCommonDialogHandler([&](const CommonDialog& d, bool save) {
        EXPECT_FALSE(save);
        initDir = d.InitDir;
        title = d.DialogTitle;
        filter = d.Filter;
        return f.acr;
    });
    Ui<QAction>(p, "mnuLoadAutoCart")->trigger();
    SetCommonDialogHandler({});
    EXPECT_EQ(initDir, f.dir);
    EXPECT_EQ(title, "Load AutoCart File");
    EXPECT_EQ(filter, "AutoCart Files (*.acr)|*.acr|All Files (*.*)|*.*");

    EXPECT_EQ(AutoCartShown(p), f.acr);
    EXPECT_EQ(GroupShown(p), 1);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), (QStringList{f.a, f.b}));
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCartNoPath")),
              (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCartTotal")->text(), " 0:00:03");
    EXPECT_EQ(Items(Ui<QComboBox>(p, "cboGroupNum")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->currentText(), "1");
    EXPECT_EQ(Ui<QLabel>(p, "lblFileName")->toolTip(), f.acr);
    EXPECT_TRUE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
    EXPECT_FALSE(DeckOf(p)->NextRunRequested);
    EXPECT_TRUE(Ui<QTimer>(p, "tmrAutoSave")->isActive());
}

// Without an editor settings file the dialog opens in the program directory; a cancel changes
// nothing and shows nothing.
TEST(PlayerAutoCart, CancelledDialogChangesNothing) {
    Player p;
    QString initDir;
    SetCommonDialogHandler([&](const CommonDialog& d, bool) {
        initDir = d.InitDir;
        return QString();
    });
    Ui<QAction>(p, "mnuLoadAutoCart")->trigger();
    SetCommonDialogHandler({});
    EXPECT_EQ(initDir, p.home);
    EXPECT_EQ(AutoCartShown(p), "");
}

// The first line must be one of the accepted headers as a whole, in any letter case; anything
// else, and a file that cannot be read, is refused and the loaded set-up stays.
TEST(PlayerAutoCart, HeaderCheck) {
    ThreeGroups f;
    Player p;
    LoadByDialog(p, f.acr);
    struct Case {
        const char* name;
        QByteArray bytes; // empty name part: file not written
        bool accepted;
    } cases[] = {
        {"lower.acr", "[jinglox autocart file]\r\n[Group 1]\r\n" + f.c.toUtf8() + "\r\n", true},
        {"break.acr", "[RUNPLEX BREAK FILE]\r\n[Group 1]\r\n" + f.c.toUtf8() + "\r\n", true},
        {"blank.acr", "[Jinglox AutoCart File] \r\n[Group 1]\r\n", false},
        {"empty.acr", "", false},
        {"binary.acr", QByteArray("\x00\xff\x13[Group 1]\r\n", 14), false},
        {"text.acr", "hello\r\n", false},
        {"missing.acr", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = f.dir + "/" + c.name;
        if (QString(c.name) != "missing.acr")
            WriteBytes(path, c.bytes);
        ScriptedBoxes boxes;
        if (c.accepted) {
            boxes.expect("Unload this AutoCart File?\r\n" + AutoCartShown(p), vbYes);
        } else {
            boxes.expect("Not a valid Jinglox AutoCart File!", vbOK, "Invalid File!",
                         vbExclamation);
        }
        const QString before = AutoCartShown(p);
        LoadByDialog(p, path);
        EXPECT_EQ(AutoCartShown(p), c.accepted ? path : before);
        EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 1);
    }
}

// Group after group, then back to group 1: without Continuous AutoSequence the wrap ends the
// sequence and asks for no run; with it the next run is asked for. Resuming never asks.
TEST(PlayerAutoCart, GroupSteppingAndWrap) {
    ThreeGroups f;
    Player p;
    LoadByDialog(p, f.acr);
    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);

    p->LoadNextGroup();
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{f.c});
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->currentText(), "2");
    EXPECT_TRUE(DeckOf(p)->NextRunRequested);
    DeckOf(p)->NextRunRequested = false;

    p->LoadNextGroup();
    EXPECT_EQ(GroupShown(p), 3);
    DeckOf(p)->NextRunRequested = false;

    p->LoadNextGroup();
    EXPECT_EQ(GroupShown(p), 1);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), (QStringList{f.a, f.b}));
    EXPECT_TRUE(DeckOf(p)->SequenceEnd);
    EXPECT_FALSE(DeckOf(p)->NextRunRequested);

    DeckOf(p)->ContinuousAutoSeq = true;
    PickGroup(p, 3);
    DeckOf(p)->NextRunRequested = false;
    p->LoadNextGroup();
    EXPECT_EQ(GroupShown(p), 1);
    EXPECT_FALSE(DeckOf(p)->SequenceEnd);
    EXPECT_TRUE(DeckOf(p)->NextRunRequested);

    DeckOf(p)->NextRunRequested = false;
    DeckOf(p)->Resuming = true;
    p->LoadNextGroup();
    EXPECT_FALSE(DeckOf(p)->NextRunRequested);
    DeckOf(p)->Resuming = false;

    // Unticked: a group is only shown.
    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(false);
    p->LoadNextGroup();
    EXPECT_FALSE(DeckOf(p)->NextRunRequested);
}

// Lines of blanks inside a group are passed over; an empty line ends the group.
TEST(PlayerAutoCart, BlankLinesInsideAGroup) {
    Player p;
    const QString acr = p.Path("b.acr");
    WriteBytes(acr, "[Jinglox AutoCart File]\r\n[Group 1]\r\n/x/one.wav\r\n   \r\n/x/two.mp3\r\n"
                    "\r\n/x/not-this.wav\r\n[End]\r\n");
    LoadByDialog(p, acr);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")),
              (QStringList{"/x/one.wav", "/x/two.mp3"}));
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCartNoPath")),
              (QStringList{"one.wav", "two.mp3"}));
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCartTotal")->text(), " 0:00:00"); // missing files count 0
}

// Damaged files end the load with an empty list and one clear message; none of them loops or
// asks for a run.
TEST(PlayerAutoCart, DamagedFilesStopWithAnEmptyList) {
    struct Case {
        const char* name;
        QByteArray body;
        QString message;
        int group; // the group shown after the load
    } cases[] = {
        {"four-digit header", "[Group 1000]\r\n/x/a.wav\r\n[End]\r\n", "Invalid ACR File!!!", 1},
        {"no group 1", "[Group 2]\r\n/x/a.wav\r\n\r\n[End]\r\n", "no group 1", 0},
        {"no group at all", "/x/a.wav\r\n[End]\r\n", "no group 1", 0},
        {"no end line, no group", "junk\r\n", "no group 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const QString acr = p.Path("bad.acr");
        WriteBytes(acr, "[Jinglox AutoCart File]\r\n" + c.body);
        Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
        DeckOf(p)->ContinuousAutoSeq = true;
        QStringList seen;
        SetMsgBoxHandler([&](const QString& text, int, const QString&) {
            seen << text;
            return int(vbOK);
        });
        LoadByDialog(p, acr);
        EXPECT_EQ(GroupShown(p), c.group);
        // Straight from the loader, as a resumed run's group load calls it.
        p->LoadNextGroup();
        SetMsgBoxHandler({});
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_TRUE(seen.first().contains(c.message)) << seen.first().toStdString();
        EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 0);
        EXPECT_TRUE(DeckOf(p)->SequenceEnd);
        EXPECT_FALSE(DeckOf(p)->NextRunRequested);
        EXPECT_NE(AutoCartShown(p), "");
    }
}

// A file that ends without "[End]" still wraps back to group 1.
TEST(PlayerAutoCart, FileWithoutEndLineWraps) {
    Player p;
    const QString acr = p.Path("noend.acr");
    WriteBytes(acr,
               "[Jinglox AutoCart File]\r\n[Group 1]\r\n/x/a.wav\r\n\r\n[Group 2]\r\n/x/b.wav");
    LoadByDialog(p, acr);
    p->LoadNextGroup();
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{"/x/b.wav"});
    p->LoadNextGroup();
    EXPECT_EQ(GroupShown(p), 1);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{"/x/a.wav"});
}

// The loaded file vanishes: the next group load says so once and ends with an empty list; the
// autosave still writes the layout.
TEST(PlayerAutoCart, VanishedFile) {
    ThreeGroups f;
    Player p;
    LoadByDialog(p, f.acr);
    ASSERT_TRUE(QFile::remove(f.acr));
    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
    {
        ScriptedBoxes boxes;
        boxes.expect("Cannot read the AutoCart file:\r\n" + f.acr, vbOK);
        p->LoadNextGroup();
    }
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 0);
    EXPECT_FALSE(DeckOf(p)->NextRunRequested);
    EXPECT_TRUE(DeckOf(p)->SequenceEnd);
    QFile::remove(AutoSaveLayoutPath());
    RunAutoSave(p);
    EXPECT_EQ(ReadINI(AutoSaveLayoutPath(), "AutoCart", "FileName", ""), f.acr);
    EXPECT_EQ(Items(Ui<QComboBox>(p, "cboGroupNum")), (QStringList{"1", "2", "3"}));
}

// Choosing a group in the selector shows it and keeps AutoSequence ticked without playing. The
// arrow keys step from the group shown, however it came there.
TEST(PlayerAutoCart, SelectorChoosesAGroup) {
    ThreeGroups f;
    Player p;
    LoadByDialog(p, f.acr);
    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
    p->show();
    Ui<QComboBox>(p, "cboGroupNum")->setFocus();
    QTest::keyClick(Ui<QComboBox>(p, "cboGroupNum"), Qt::Key_Down);
    EXPECT_EQ(GroupShown(p), 2);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{f.c});
    EXPECT_TRUE(Ui<QCheckBox>(p, "chkAutoSeq")->isChecked());
    EXPECT_FALSE(DeckOf(p)->NextRunRequested);

    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(false);
    p->LoadNextGroup();
    ASSERT_EQ(GroupShown(p), 3);
    QTest::keyClick(Ui<QComboBox>(p, "cboGroupNum"), Qt::Key_Up);
    EXPECT_EQ(GroupShown(p), 2);
    p->LoadNextGroup(); // group 3, then past the end to group 1
    p->LoadNextGroup();
    ASSERT_EQ(GroupShown(p), 1);
    QTest::keyClick(Ui<QComboBox>(p, "cboGroupNum"), Qt::Key_Down);
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->currentText(), "2");
}

// On air a group picked in the selector is read by the deck's worker: the window is not held up
// while the worker is, and shows the group once it arrives, without starting it.
TEST(PlayerAutoCart, GroupPickedOnAirIsReadByTheDeck) {
    ThreeGroups f;
    Player p;
    LoadByDialog(p, f.acr);
    Ui<QCheckBox>(p, "chkAutoSeq")->setChecked(true);
    DeckOf(p)->PlayingList = "cart2"; // a cart on air
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> holding{false};
    DeckOf(p)->Worker().Post([&] {
        holding = true;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    });
    // Held once the job runs: the read, asked for first in line, can only wait behind it.
    while (!holding)
        QThread::yieldCurrentThread();
    PickGroup(p, 3);
    QTest::qWait(200);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), (QStringList{f.a, f.b}));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(WaitUntil([&] {
        return Player::Entries(Ui<QListWidget>(p, "lstAutoCart")) == QStringList{f.a, f.c};
    }));
    EXPECT_EQ(GroupShown(p), 3);
    EXPECT_FALSE(DeckOf(p)->NextRunRequested);
    DeckOf(p)->PlayingList.clear();
}

// The group count is the number of the last header, matched in any case; an edit of the loaded
// file that adds a group reaches the selector at the next group load.
TEST(PlayerAutoCart, SelectorFollowsTheFile) {
    Player p;
    const QString acr = p.Path("gaps.acr");
    WriteBytes(acr, "[Jinglox AutoCart File]\r\n[Group 1]\r\n/x/a.wav\r\n\r\n[Group 2]\r\n\r\n"
                    "[group 5]\r\n/x/b.wav\r\n\r\n[End]\r\n");
    LoadByDialog(p, acr);
    EXPECT_EQ(Items(Ui<QComboBox>(p, "cboGroupNum")), (QStringList{"1", "2", "3", "4", "5"}));
    WriteBytes(acr, ReadBytes(acr).replace("[End]", "[Group 6]\r\n/x/c.wav\r\n\r\n[End]"));
    p->LoadNextGroup();
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->count(), 6);
}

// Unload asks first; No changes nothing, Yes empties list, total, selector and label. A second file
// loaded after a No opens at the group after the old current group.
TEST(PlayerAutoCart, UnloadAndReplace) {
    ThreeGroups f;
    Player p;
    LoadByDialog(p, f.acr);
    {
        ScriptedBoxes boxes;
        boxes.expect("Unload this AutoCart File?\r\n" + f.acr, vbNo, QString(),
                     vbYesNo | vbQuestion);
        Ui<QAction>(p, "mnuUnloadACRFile")->trigger();
    }
    EXPECT_NE(AutoCartShown(p), "");
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 2);

    const QString second = WriteAcr(f.dir + "/second.acr", {{f.a}, {f.b}, {f.c}});
    {
        ScriptedBoxes boxes;
        boxes.expect("Unload this AutoCart File?\r\n" + f.acr, vbNo);
        LoadByDialog(p, second);
    }
    EXPECT_EQ(AutoCartShown(p), second);
    EXPECT_EQ(GroupShown(p), 2);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{f.b});

    {
        ScriptedBoxes boxes;
        boxes.expect("Unload this AutoCart File?\r\n" + second, vbYes);
        Ui<QAction>(p, "mnuUnloadACRFile")->trigger();
    }
    EXPECT_EQ(AutoCartShown(p), "");
    EXPECT_EQ(GroupShown(p), 0);
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 0);
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCartNoPath")->count(), 0);
    EXPECT_EQ(Ui<QLabel>(p, "lblAutoCartTotal")->text(), " 0:00:00");
    EXPECT_EQ(Ui<QComboBox>(p, "cboGroupNum")->count(), 0);
}

// Load and unload are refused while the AutoCart list plays, not while a cart plays.
TEST(PlayerAutoCart, RefusedOnlyWhileTheAutoCartPlays) {
    ThreeGroups f;
    Player p;
    DeckOf(p)->PlayingList = "autocart";
    {
        ScriptedBoxes boxes;
        boxes.expect(kPlaying, vbOK, QString(), vbInformation);
        Ui<QAction>(p, "mnuLoadAutoCart")->trigger();
    }
    DeckOf(p)->PlayingList = "cart2";
    LoadByDialog(p, f.acr);
    EXPECT_NE(AutoCartShown(p), "");
    DeckOf(p)->PlayingList = "autocart";
    {
        ScriptedBoxes boxes;
        boxes.expect(kPlaying, vbOK);
        Ui<QAction>(p, "mnuUnloadACRFile")->trigger();
    }
    EXPECT_NE(AutoCartShown(p), "");
}

// Total AutoCart Time: all groups of the file, or why it cannot be given.
TEST(PlayerAutoCart, TotalTime) {
    ThreeGroups f;
    Player p;
    {
        ScriptedBoxes boxes;
        boxes.expect("No AutoCart file loaded!", vbOK, QString(), vbExclamation);
        Ui<QAction>(p, "mnuFileTotalACRTime")->trigger();
    }
    LoadByDialog(p, f.acr);
    {
        ScriptedBoxes boxes;
        boxes.expect(f.acr + "\r\n\r\nTotal Autocart Length =  0:00:10", vbOK, QString(),
                     vbInformation);
        Ui<QAction>(p, "mnuFileTotalACRTime")->trigger();
    }
    QFile::remove(f.acr);
    {
        ScriptedBoxes boxes;
        boxes.expect("AutoCart file not found!", vbOK, QString(), vbExclamation);
        Ui<QAction>(p, "mnuFileTotalACRTime")->trigger();
    }
}

// A huge file (4 MB of lines after its one group) loads and wraps like a small one.
TEST(PlayerAutoCart, HugeFile) {
    Player p;
    const QString acr = p.Path("huge.acr");
    QByteArray bytes = "[Jinglox AutoCart File]\r\n[Group 1]\r\n/x/a.wav\r\n/x/b.wav\r\n\r\n";
    const QByteArray junk = QByteArray(62, 'j') + "\r\n";
    bytes.reserve(bytes.size() + (4 << 20) + 16);
    while (bytes.size() < (4 << 20))
        bytes += junk;
    bytes += "[End]\r\n";
    WriteBytes(acr, bytes);
    LoadByDialog(p, acr);
    EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")),
              (QStringList{"/x/a.wav", "/x/b.wav"}));
    EXPECT_EQ(Items(Ui<QComboBox>(p, "cboGroupNum")), QStringList{"1"});
    p->LoadNextGroup();
    EXPECT_EQ(GroupShown(p), 1);
    EXPECT_EQ(Ui<QListWidget>(p, "lstAutoCart")->count(), 2);
}

// Files saved by a Linux text editor (lone LF) or with lone CRs load as written with CR LF.
TEST(PlayerAutoCart, AnyLineEnd) {
    ThreeGroups f;
    for (const char* end : {"\n", "\r"}) {
        Player p;
        const QString acr = f.dir + "/linux.acr";
        WriteBytes(acr, ReadBytes(f.acr).replace("\r\n", end));
        LoadByDialog(p, acr);
        EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), (QStringList{f.a, f.b}));
        EXPECT_EQ(Items(Ui<QComboBox>(p, "cboGroupNum")), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(Ui<QLabel>(p, "lblAutoCartTotal")->text(), " 0:00:03");
        p->LoadNextGroup();
        EXPECT_EQ(Player::Entries(Ui<QListWidget>(p, "lstAutoCart")), QStringList{f.c});
    }
}

// A file far beyond any play list is refused with the reason instead of read on every group.
TEST(PlayerAutoCart, OversizedFileRefused) {
    Player p;
    const QString acr = p.Path("huge.acr");
    {
        QFile file(acr);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Jinglox AutoCart File]\r\n[Group 1]\r\n/x/a.wav\r\n\r\n");
        ASSERT_TRUE(file.resize(65 << 20)); // sparse: no disk space
    }
    ScriptedBoxes boxes;
    boxes.expect("This file is larger than 64 MB; no AutoCart file is that large:\r\n" + acr, vbOK,
                 "Invalid File!", vbExclamation);
    LoadByDialog(p, acr);
    EXPECT_EQ(AutoCartShown(p), "");
}

// A WAV header of about 9.5 million hours (1 Hz, 1 bit, the largest data size), over a sparse
// file that holds as many bytes (a file cut short measures only what it holds). Totals of such
// files, one or thirty of them, are shown as the huge times they are, never as negative ones.
TEST(PlayerAutoCart, ImpossibleLengthsNeverNegative) {
    ThreeGroups f;
    QByteArray wav = WavBytes(0.0125, 8000, 1, 8, 0); // 144 bytes
    ASSERT_EQ(wav.size(), 144);
    const auto put32 = [&wav](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(24, 1);          // 1 Hz
    put32(28, 1);          // bytes a second
    wav[32] = 1;           // block align
    wav[34] = 1;           // 1 bit
    put32(40, 0xFFFFFFFF); // data size
    const QString bad = f.dir + "/bad.wav";
    WriteBytes(bad, wav);
    ASSERT_TRUE(QFile(bad).resize(44 + qint64(0xFFFFFFFF)));
    ASSERT_GT(GetFileLength(bad), 3.4e10);

    Player p;
    const QString acr = WriteAcr(f.dir + "/bad.acr", {QList<QString>(30, bad), {bad}, {f.a, bad}});
    LoadByDialog(p, acr);
    for (int group = 1; group <= 3; ++group) {
        const QString text = Ui<QLabel>(p, "lblAutoCartTotal")->text();
        EXPECT_TRUE(text.startsWith(' ')) << qPrintable(text);
        EXPECT_GE(text.section(':', 0, 0).trimmed().toLongLong(), 9000000) << qPrintable(text);
        p->LoadNextGroup();
    }
    ScriptedBoxes boxes;
    boxes.expect(acr + "\r\n\r\nTotal Autocart Length =  305419896:32:01", vbOK, QString(),
                 vbInformation);
    Ui<QAction>(p, "mnuFileTotalACRTime")->trigger();
}
