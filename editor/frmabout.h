#pragma once
// The editor's About box: title line, version line and an OK button.
#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* cmdOK = nullptr;
};

// "Version - 1.0.8" from the program's version numbers.
QString EditorVersionText();
