#include "frmjinglox.h"

// Not built yet.

void frmJinglox::cmdPause_Click() {}
void frmJinglox::cmdSkip_Click() {}
void frmJinglox::cmdStop_Click() {}
void frmJinglox::tmrCountDown_Timer() {}
void frmJinglox::scrlSoundFile_Scroll() {}
void frmJinglox::tmrScrollDelay_Timer() {}
void frmJinglox::Wave1_WaveDone() {}
