#include "frmjinglox.h"

// Not built yet.

void frmJinglox::LoadLayout(const QString&) {}
void frmJinglox::SaveLayout(const QString&) {}
void frmJinglox::mnuLoadLayout_Click() {}
void frmJinglox::mnuSaveLayout_Click() {}
void frmJinglox::mnuClearLayout_Click() {}
void frmJinglox::RequestAutoSave() {}
void frmJinglox::tmrAutoSave_Timer() {}
