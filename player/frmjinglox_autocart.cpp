#include "frmjinglox.h"

// Not built yet.

void frmJinglox::mnuLoadAutoCart_Click() {}
void frmJinglox::LoadNextGroup() {}
int frmJinglox::GetHighestGroupNum() { return 0; }
void frmJinglox::RefreshGroupCbo() {}
void frmJinglox::cboGroupNum_Click() {}
void frmJinglox::chkAutoSeq_Click() {}
void frmJinglox::UnloadAutoCart() {}
void frmJinglox::mnuUnloadACRFile_Click() {}
void frmJinglox::ClearAll() {}
void frmJinglox::mnuFileTotalACRTime_Click() {}
