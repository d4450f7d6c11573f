#include "frmjinglox.h"

// Not built yet.

void frmJinglox::mnuViewLogs_Click() {}
