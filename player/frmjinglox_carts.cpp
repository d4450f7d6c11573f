#include "frmjinglox.h"

// Not built yet.

void frmJinglox::PlayCart1() {}
void frmJinglox::PlayCart2() {}
void frmJinglox::PlayCart3() {}
void frmJinglox::cmdCart1Play_Click() {}
void frmJinglox::cmdCart2Play_Click() {}
void frmJinglox::cmdCart3Play_Click() {}
