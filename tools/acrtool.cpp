// acrtool: the shared module's file formats and lengths on the command line, without a window.
#include "commands.h"
#include "msgbox.h"
#include "version.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <map>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("acrtool");
    SetMsgBoxConsole(true); // what a reader would show in a box goes to stderr

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Fail("no command given; see acrtool --help");
    const QString command = args.takeFirst();
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (command == "--version") {
        std::puts("acrtool " JINGLOX_VERSION);
        return 0;
    }
    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {"length", CmdLength},       {"groups", CmdGroups}, {"list", CmdList}, {"total", CmdTotal},
        {"normalize", CmdNormalize}, {"check", CmdCheck},   {"ini", CmdIni},   {"asrun", CmdAsRun},
        {"analyse", CmdAnalyse},
    };
    const auto it = commands.find(command);
    if (it == commands.end())
        return Fail("unknown command \"" + command + "\"; see acrtool --help");
    return it->second(args);
}
