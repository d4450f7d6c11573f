#include "frmjinglox.h"

// Not built yet.

void frmJinglox::List_Click(QListWidget*) {}
void frmJinglox::List_DblClick(QListWidget*) {}
void frmJinglox::mnuViewShowPaths_Click() {}
