#include "frmjinglox.h"

// Not built yet.

frmJinglox::frmJinglox(QWidget* parent) : QMainWindow(parent) {}
frmJinglox::~frmJinglox() {}
void frmJinglox::Form_Load(bool) {}
void frmJinglox::SaveAndExit() {}
void frmJinglox::Form_Resize() {}
void frmJinglox::ShowPaths(const QString&) {}
QString frmJinglox::ListTitle(QLabel*) const { return {}; }
void frmJinglox::mnuFileExit_Click() {}
void frmJinglox::closeEvent(QCloseEvent*) {}
void frmJinglox::resizeEvent(QResizeEvent*) {}
