#pragma once
// "AutoRecover Settings": the [AutoRecover] settings of the player's settings file.
#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmAutoRecoverPrefs : public QDialog {
    Q_OBJECT
public:
    // iniFile: the player's settings file, read at opening and written by "&Ok".
    explicit frmAutoRecoverPrefs(const QString& iniFile, QWidget* parent = nullptr);

    QCheckBox* chkAutoResume = nullptr;
    QLineEdit* txtSaveInterval = nullptr;
    QCheckBox* chkStartAtLast = nullptr;
    QLineEdit* txtIgnoreTime = nullptr;
    QGroupBox* frmTimePast = nullptr;
    QRadioButton* optStop = nullptr;
    QRadioButton* optStartOver = nullptr;
    QRadioButton* optStartAtLast = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Load();
    void chkStartAtLast_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    QString iniFile_;
};

// The stored forms of the two numbers: Save Interval as a whole number of 10 to 65 seconds,
// Ignore Time without fraction and never negative.
QString BoundedSaveInterval(const QString& text);
QString BoundedIgnoreTime(const QString& text);
