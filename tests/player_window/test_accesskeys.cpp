// Within each window of the player, Alt with a letter reaches one control only.
#include "player_fixture.h"

#include "accesskeys.h"
#include "frmabout.h"
#include "frmadd.h"
#include "frmautorecoverprefs.h"
#include "frmfavorites.h"
#include "frmlegal.h"
#include "frmmonitor.h"
#include "frmprefs.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

// Hands the player's main window and its other windows in turn to the shared key check; the list
// editors are caught while open, the rest are checked straight after construction.
TEST(PlayerAccessKeys, EveryWindowHasUniqueKeys) {
    Player p;
    ExpectUniqueAccessKeys(p.w.get());
    for (int list = 1; list <= 4; ++list) {
        // The list editor of each list, as its Edit button opens it.
        bool seen = false;
        // EditList is expected to hold this thread until its dialog closes, so the timer checks
        // and closes the dialog from inside that call.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* add = qobject_cast<frmAdd*>(QApplication::activeModalWidget());
            // No editor is up yet; the next tick, 10 ms on, looks again.
            if (!add)
                return;
            poll.stop();
            ExpectUniqueAccessKeys(add);
            seen = true;
            add->reject();
        });
        poll.start(10);
        p->EditList(list);
        // Without this, an editor that never opened would pass unchecked.
        EXPECT_TRUE(seen) << list;
    }
    frmPrefs prefs(p.w.get());
    ExpectUniqueAccessKeys(&prefs);
    frmAutoRecoverPrefs recover(p->SettingsFile(), p.w.get());
    ExpectUniqueAccessKeys(&recover);
    frmFavorites favorites(Ui<StatusBar>(p, "StatusBar1"), p.w.get());
    ExpectUniqueAccessKeys(&favorites);
    frmAbout about(p.w.get());
    ExpectUniqueAccessKeys(&about);
    frmLegal legal;
    ExpectUniqueAccessKeys(&legal);
    frmMonitor monitor;
    ExpectUniqueAccessKeys(&monitor);
}
