/*
 * Opens one file by its path: the extension alone decides between a layout and an AutoCart file,
 * and nothing loads while a list it would replace is playing.
 */
#include "frmjinglox.h"

#include "deck.h"
#include "global.h"
#include "msgbox.h"

void frmJinglox::OpenFile(const QString& path) {
    const bool layout = path.endsWith(".lyt", Qt::CaseInsensitive);
    // A layout replaces every list; an AutoCart file only the AutoCart list.
    if (layout ? !deck->PlayingList.isEmpty() : deck->PlayingList == "autocart") {
        MsgBox("You can't do this while Jinglox is playing!" + NewLine +
                   "Try again when it is not playing.",
               vbInformation);
        return;
    }
    // Without this check LoadLayout would report a missing file as an invalid layout.
    if (!FileExists(path)) {
        MsgBox("File not found:" + NewLine + path, vbExclamation);
        return;
    }
    if (layout)
        LoadLayout(ResolveFileCase(path));
    else
        LoadAutoCart(ResolveFileCase(path));
}
