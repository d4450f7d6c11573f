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

#include <gtest/gtest.h>

TEST(PlayerAccessKeys, EveryWindowHasUniqueKeys) {
    Player p;
    ExpectUniqueAccessKeys(p.w.get());
    for (int list = 1; list <= 4; ++list) {
        p->EditListNum = list;
        frmAdd add(p.w.get());
        ExpectUniqueAccessKeys(&add);
    }
    frmPrefs prefs(p.w.get());
    ExpectUniqueAccessKeys(&prefs);
    frmAutoRecoverPrefs recover(p->IniFile, p.w.get());
    ExpectUniqueAccessKeys(&recover);
    frmFavorites favorites(p->StatusBar1, p.w.get());
    ExpectUniqueAccessKeys(&favorites);
    frmAbout about(p.w.get());
    ExpectUniqueAccessKeys(&about);
    frmLegal legal;
    ExpectUniqueAccessKeys(&legal);
    frmMonitor monitor;
    ExpectUniqueAccessKeys(&monitor);
}
