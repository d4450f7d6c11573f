#include "frmjinglox.h"

// Not built yet.

void frmJinglox::EditList(int) {}
void frmJinglox::mnuOptionsPreferences_Click() {}
void frmJinglox::mnuOptionsAutoRecover_Click() {}
void frmJinglox::mnuEditACRFile_Click() {}
void frmJinglox::mnuHelpContents_Click() {}
void frmJinglox::mnuHelpAbout_Click() {}
