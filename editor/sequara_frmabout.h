#pragma once
// The editor's About box: title line, version line and an OK button.
#include <QDialog>

class QLabel;
class QPushButton;

// The player has an about box of the same name; the editor's lives in its own namespace.
namespace Sequara {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace Sequara

// "Version - 1.0.8" from the program's version numbers.
QString EditorVersionText();
