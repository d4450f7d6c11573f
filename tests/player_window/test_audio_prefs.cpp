// The audio outputs in the player's Preferences: read from and written to Jinglox.ini [Audio],
// applied to the engine at start and on OK; a device that is not there is said so and kept.
#include "audioengine.h"
#include "deck.h"
#include "frmprefs.h"
#include "player_fixture.h"
#include "settings.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

TEST(AudioOutputPrefs, MissingDeviceIsToldKeptAndReplacedOnOk) {
    const QString home = FreshHome();
    const QString ini = QDir(home).filePath("Jinglox.ini");
    WriteBytes(ini, "[Audio]\r\nPreview=Studio Monitor\r\n");
    ScriptedBoxes boxes;
    boxes.expect("The audio output \"Studio Monitor\" for Preview could not be opened (No such "
                 "device); the system default output plays instead.");
    Player p(true, home);
    AudioEngine& engine = AudioEngine::Instance();
    EXPECT_EQ(engine.OutputDevice(AudioOutput::Preview), "Studio Monitor");
    ASSERT_TRUE(WaitUntil([&] { return boxes.seen.size() == 1; }));
    EXPECT_EQ(Ui<QLabel>(p, "lblAudioHealth")->text(), "Preview on the default output");
    EXPECT_FALSE(Ui<QLabel>(p, "lblAudioHealth")->isHidden());
    // The notice makes room for itself in the status bar: the window does not grow for it.
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.w.get()));
    QTest::qWait(200);
    EXPECT_LE(p->frameGeometry().width(), p->screen()->availableGeometry().width());
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(QDir(DeckOf(p)->LogDir).filePath("ERROR.LOG")))
                    .startsWith("Audio output error: The audio output \"Studio Monitor\""));

    {
        frmPrefs prefs(p.w.get());
        // Offered: the default, the driver's devices, and the chosen one though it is missing.
        EXPECT_EQ(prefs.cboProgrammeOutput->currentText(), "System default");
        EXPECT_EQ(prefs.cboPreviewOutput->currentText(), "Studio Monitor (not available)");
        const QStringList devices = engine.DeviceNames();
        ASSERT_FALSE(devices.isEmpty());
        EXPECT_EQ(prefs.cboCartsOutput->count(), 1 + devices.size());
        EXPECT_EQ(prefs.cboCartsOutput->itemText(1), devices[0]);

        // OK with the first unchanged keeps it; the preview goes back to the default.
        prefs.cboPreviewOutput->setCurrentIndex(0);
        prefs.cmdOK_Click();
    }
    EXPECT_EQ(ReadINI(ini, "Audio", "Programme", "?"), "");
    EXPECT_EQ(ReadINI(ini, "Audio", "Carts", "?"), "");
    EXPECT_EQ(ReadINI(ini, "Audio", "Preview", "?"), "");
    EXPECT_EQ(engine.OutputDevice(AudioOutput::Preview), "");
    EXPECT_TRUE(Ui<QLabel>(p, "lblAudioHealth")->isHidden());

    frmPrefs again(p.w.get());
    WriteBytes(ini, "[Audio]\r\nCarts=Studio Monitor\r\n"); // as acrtool ini set would
    again.Form_Load();
    EXPECT_EQ(again.cboCartsOutput->currentText(), "Studio Monitor (not available)");
}

// The lead of the next file's preparation: 10 s when unset, stored in seconds on OK and shown
// again; an out-of-range value in the settings is shown within the box's range.
TEST(PrepareNextPrefs, StoredOnOkAndShownAgain) {
    const QString home = FreshHome();
    const QString ini = QDir(home).filePath("Jinglox.ini");
    Player p(true, home);
    {
        frmPrefs prefs(p.w.get());
        EXPECT_EQ(prefs.spnPrepareNextSeconds->value(), 10);
        prefs.spnPrepareNextSeconds->setValue(45);
        prefs.cmdOK_Click();
    }
    EXPECT_EQ(ReadINI(ini, "Options", "Prepare Next File", ""), "45");
    {
        frmPrefs prefs(p.w.get());
        EXPECT_EQ(prefs.spnPrepareNextSeconds->value(), 45);
        prefs.spnPrepareNextSeconds->setValue(3);
        prefs.cmdCancel_Click();
    }
    EXPECT_EQ(ReadINI(ini, "Options", "Prepare Next File", ""), "45");
    WriteINI(ini, "Options", "Prepare Next File", "0");
    frmPrefs prefs(p.w.get());
    EXPECT_EQ(prefs.spnPrepareNextSeconds->value(), 1);
}

// How far the programme is lowered under a cart over it: stored as a negative level in dB on OK,
// taken by the deck at once, and shown again; unset, the programme is not lowered.
TEST(CartDuckPrefs, StoredOnOkAndTakenAtOnce) {
    const QString home = FreshHome();
    const QString ini = QDir(home).filePath("Jinglox.ini");
    Player p(true, home);
    {
        frmPrefs prefs(p.w.get());
        EXPECT_EQ(prefs.spnCartDuckDb->value(), 0);
        EXPECT_EQ(prefs.spnCartDuckDb->text(), "not lowered");
        prefs.spnCartDuckDb->setValue(12);
        prefs.cmdOK_Click();
    }
    EXPECT_EQ(ReadINI(ini, "Options", "CartDuckDb", ""), "-12");
    EXPECT_EQ(DeckOf(p.w)->CartDuckDb, -12);
    frmPrefs prefs(p.w.get());
    EXPECT_EQ(prefs.spnCartDuckDb->value(), 12);
}
