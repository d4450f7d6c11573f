#include "frmjinglox.h"

// Not built yet.

void frmJinglox::Joystick1_ButtonDown(int) {}
