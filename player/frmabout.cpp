/*
 * Builds a small dialog in its constructor: three text labels above a row with the OK and System
 * Info buttons. OK closes it, while System Info walks a fixed list of desktop tools and starts the
 * first one it finds. Finding no tool and failing to start one each end in their own message, and
 * the dialog stays open in both cases.
 */
#include "frmabout.h"

#include "global.h"
#include "msgbox.h"
#include "startprogram.h"
#include "version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace jinglox_player {

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Jinglox");
    lblTitle = new QLabel("Jinglox", this);
    QFont f = lblTitle->font();
    // The heading is sized from the label's own font, so it follows the desktop's font setting: a
    // 10 point default gives 16.
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    lblTitle->setFont(f);
    lblVersion = new QLabel(QString("Version %1.%2.%3")
                                .arg(JINGLOX_VERSION_MAJOR)
                                .arg(JINGLOX_VERSION_MINOR)
                                .arg(JINGLOX_VERSION_REVISION),
                            this);
    lblDescription = new QLabel(
        "Radio Automation and Sequencing Software.\n\nPlays the groups of an AutoCart file one "
        "after another, fires three cart lists, keeps a day log, and restores the set-up after "
        "a crash.",
        this);
    lblDescription->setWordWrap(true);
    for (QLabel* l : {lblTitle, lblVersion, lblDescription})
        l->setTextFormat(Qt::PlainText);

    cmdOK = new QPushButton("OK", this);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton("&System Info...", this);
    cmdSysInfo->setEnabled(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblTitle);
    v->addWidget(lblVersion);
    v->addWidget(lblDescription);
    v->addStretch();
    v->addLayout(buttons);
    setMinimumWidth(420);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
}

// The order of the names is the order of preference: with both hardinfo2 and lxtask installed,
// hardinfo2 is returned.
QString frmAbout::SystemInfoProgram() {
    // The information centres of the common desktops, then the stand-alone tools.
    static const char* const candidates[] = {"kinfocenter",
                                             "gnome-system-monitor",
                                             "xfce4-taskmanager",
                                             "hardinfo2",
                                             "hardinfo",
                                             "mate-system-monitor",
                                             "lxtask"};
    for (const char* name : candidates) {
        // findExecutable searches the PATH and returns an absolute path, or an empty string that
        // sends the loop on to the next name.
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void frmAbout::cmdOK_Click() {
    accept();
}

void frmAbout::cmdSysInfo_Click() {
    // The search runs on each click, so a tool installed while the dialog is open is found at the
    // next try.
    const QString program = SystemInfoProgram();
    if (program.isEmpty()) {
        MsgBox("No system information tool is installed on this computer.", vbOKOnly);
        return;
    }
    // StartProgram receives the addresses of both variables so that a failed start can be
    // explained in the message below.
    int number = 0;
    QString description;
    if (!StartProgram(program, {}, false, &number, &description))
        MsgBox("Could not start " + program + NewLine + "Error #" + NumText(number) + NewLine +
                   description,
               vbExclamation);
}

} // namespace jinglox_player
