#pragma once
// The subcommands of acrtool. Each takes the arguments after its name and returns the exit
// status: 0 success, 1 a check that found problems, 2 bad arguments, a missing file or a file
// that cannot be used.
#include <QStringList>

int CmdLength(const QStringList& args);
int CmdGroups(const QStringList& args);
int CmdList(const QStringList& args);
int CmdTotal(const QStringList& args);
int CmdNormalize(const QStringList& args);
int CmdCheck(const QStringList& args);
int CmdIni(const QStringList& args);
int CmdAsRun(const QStringList& args);
int CmdAnalyse(const QStringList& args);

// The usage text of --help.
extern const char* const UsageText;

// "acrtool: " + message on stderr; returns 2.
int Fail(const QString& message);
