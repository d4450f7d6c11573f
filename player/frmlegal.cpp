/*
 * Builds a small fixed-size modal dialog with the product name, version and disclaimer that closes
 * itself. The constructor creates the widgets and starts a one-second timer, so the time counts
 * from construction and not from the moment the window appears. The Ok button and the timer end in
 * the same way: whichever comes first stops the timer and accepts the dialog.
 */
#include "frmlegal.h"

#include "global.h"
#include "version.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The parent owns the returned label, so nobody deletes it by hand. Plain text format keeps Qt
// from reading markup into the string.
QLabel* centredLine(QWidget* parent, const QString& text, double points) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    QFont f("Arial");
    f.setPointSizeF(points);
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

// CustomizeWindowHint with only the title hint gives a caption without a system menu or close
// button.
frmLegal::frmLegal(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Legal Stuff...");
    setModal(true);
    // 4530 x 2880 twips outside, less a caption and thin borders.
    setFixedSize(TwipsToPixels(4530 - 90), TwipsToPixels(2880 - 405));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 255, 255));
    setPalette(p);

    Label1 = centredLine(this, "Jinglox", 24);
    lblVersion = centredLine(this, QString(), 12);
    Label2 = centredLine(this, "Use at your own risk.", 12);
    Label3 = centredLine(this, "Radio Automation and Sequencing Software", 9.75);
    cmdOK = new QPushButton("&Ok", this);
    QFont bf = cmdOK->font();
    bf.setPointSizeF(9.75);
    cmdOK->setFont(bf);
    cmdOK->setDefault(true);

    auto* v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(lblVersion);
    v->addWidget(Label2);
    v->addWidget(Label3);
    v->addWidget(cmdOK, 0, Qt::AlignHCenter);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    // Major 3, minor 0 and revision 12 would read "Version 3.0.12".
    lblVersion->setText(QString("Version %1.%2.%3")
                            .arg(JINGLOX_VERSION_MAJOR)
                            .arg(JINGLOX_VERSION_MINOR)
                            .arg(JINGLOX_VERSION_REVISION));
    Timer1->start();
}

// Centring waits for the show event, when the window is about to appear with its final fixed size.
void frmLegal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterForm(this);
}

void frmLegal::cmdOK_Click() {
    Timer1->stop();
    accept();
}

// A QTimer repeats by default, so without the stop it would tick again every second after the
// dialog has closed.
void frmLegal::Timer1_Timer() {
    Timer1->stop();
    accept();
}
