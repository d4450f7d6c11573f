#pragma once
#include <QString>
#include <QStringList>

// Starts another program without waiting and without a shell: command is a settings text that
// names the program file as it stands when such a file exists, and is otherwise split into
// program and arguments; each of extraArgs is passed as one argument of its own, so no path
// can run another command. A program that cannot be found falls back to the desktop's opener
// (xdg-open) when fallbackToOpener is set. Returns false with error number and description.
bool StartProgram(const QString& command, const QStringList& extraArgs, bool fallbackToOpener,
                  int* errorNumber = nullptr, QString* description = nullptr);
