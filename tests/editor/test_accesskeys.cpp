// Within each window of the editor, Alt with a letter reaches one control only.
#include "editorfixture.h"

#include "accesskeys.h"
#include "frmfavorites.h"
#include "sequara_frmabout.h"
#include "sequara_frmprefs.h"

TEST(EditorAccessKeys, EveryWindowHasUniqueKeys) {
    FreshHome();
    Editor e;
    ExpectUniqueAccessKeys(e.w.get());
    e->mnuViewShowPaths_Click(); // the other list of the pair
    ExpectUniqueAccessKeys(e.w.get());
    Sequara::frmPrefs prefs(e.w.get());
    ExpectUniqueAccessKeys(&prefs);
    Sequara::frmAbout about(e.w.get());
    ExpectUniqueAccessKeys(&about);
    frmFavorites favorites(e->StatusBar1, e.w.get());
    ExpectUniqueAccessKeys(&favorites);
}
