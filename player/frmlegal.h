#pragma once
// The splash window: name and version for one second at start.
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class frmLegal : public QDialog {
    Q_OBJECT
public:
    explicit frmLegal(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* cmdOK = nullptr;
    QTimer* Timer1 = nullptr;

    void cmdOK_Click();
    void Timer1_Timer();

protected:
    void showEvent(QShowEvent* event) override;
};
