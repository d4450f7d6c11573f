// The console buttons: button 1 plays the AutoCart list, buttons 2 to 4 the carts. The lowest
// button held decides; a button pressed while a file plays is ignored by the runs' guard.
#include "frmjinglox.h"

#include "joystick.h"

#include <QListWidget>

void frmJinglox::Joystick1_ButtonDown(int /*Button*/) {
    if (Joystick1->Button1()) {
        Button1();
    } else if (Joystick1->Button2()) {
        if (lstCart1->count() > 0)
            PlayCart1();
    } else if (Joystick1->Button3()) {
        if (lstCart2->count() > 0)
            PlayCart2();
    } else if (Joystick1->Button4()) {
        if (lstCart3->count() > 0)
            PlayCart3();
    }
}
