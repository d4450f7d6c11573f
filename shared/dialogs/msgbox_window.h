#pragma once
// Message boxes as windows. A program with a window calls this once after creating its
// QApplication; before that, and in programs without it, boxes go to stderr.
void InstallMsgBoxWindow();
