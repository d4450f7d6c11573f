#include "frmjinglox.h"

// Not built yet.

void frmJinglox::Button1() {}
void frmJinglox::cmdAutoCartPlay_Click() {}
