#pragma once
// Help > About: title, version, description, and a button that starts the desktop's system
// information tool when one is installed.
#include <QDialog>

class QLabel;
class QPushButton;

// The editor has an About box of the same name; the inline namespace keeps the two apart in a
// program that links both windows' libraries (the test programs), while code names it frmAbout.
inline namespace jinglox_player {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    void cmdOK_Click();
    void cmdSysInfo_Click();

    // The first installed system information tool, or "" when there is none.
    static QString SystemInfoProgram();
};

} // namespace jinglox_player
