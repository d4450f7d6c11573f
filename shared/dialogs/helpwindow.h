#pragma once
// The programs' help: an HTML file (Jinglox.hlp, SEQUARA.HLP) shown in a small window of our own.
#include <QString>

class QWidget;

// Shows the help file in its window, opening the window on first use and bringing it to the
// front afterwards (one window per file). A missing file is reported in a message box.
void ShowHelpFile(const QString& path, QWidget* owner);
