#pragma once
// The editor's Preferences dialog: its fields are read from Sequara.ini when it opens and written
// there by "&OK"; "&Cancel" writes nothing.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmMain;

// The player has a preferences dialog of the same name; the editor's lives in its own namespace.
namespace Sequara {

class frmPrefs : public QDialog {
    Q_OBJECT
public:
    explicit frmPrefs(frmMain* owner);

    QLineEdit* txtDefaultDir = nullptr;
    QPushButton* cmdBrowseforACRDir = nullptr;
    QCheckBox* chkSaveDir = nullptr;
    QCheckBox* chkSaveSize = nullptr;
    QCheckBox* chkShowPaths = nullptr;
    QComboBox* cboPreviewOutput = nullptr; // the device previews play on
    QLabel* lblPreviewOnAir = nullptr;     // shown while that is the player's Programme device
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Load();
    void cmdBrowseforACRDir_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void ShowPreviewOnAir();

private:
    frmMain* owner_;
};

} // namespace Sequara
