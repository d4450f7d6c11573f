#include "frmjinglox.h"

// Not built yet.

void frmJinglox::SaveResumeStatus() {}
void frmJinglox::AutoResume() {}
void frmJinglox::tmrAutoResume_Timer() {}
