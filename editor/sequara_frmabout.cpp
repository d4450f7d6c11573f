/*
 * Builds a fixed-size modal box in its constructor, with two centred labels and a default OK
 * button placed by hand in twips; the version line comes from EditorVersionText.
 */
#include "sequara_frmabout.h"

#include "global.h"
#include "version.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

// Each arg() fills the lowest-numbered marker still left, so the order of the calls decides that
// major, minor and revision appear in that order.
QString EditorVersionText() {
    return QString("Version - %1.%2.%3")
        .arg(JINGLOX_VERSION_MAJOR)
        .arg(JINGLOX_VERSION_MINOR)
        .arg(JINGLOX_VERSION_REVISION);
}

namespace Sequara {

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About AutoCart Editor...");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lblTitle = new QLabel("Jinglox AutoCart Editor", this);
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = new QLabel(EditorVersionText(), this);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setDefault(true);
    for (QLabel* l : {lblTitle, lblVersion}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
    }
    // Both labels span the box but for equal margins, 120 + 4560 + 120 = 4800 twips, so their
    // centred text sits mid-box.
    lblTitle->setGeometry(TwipsToPixels(120), TwipsToPixels(240), TwipsToPixels(4560),
                          TwipsToPixels(450));
    lblVersion->setGeometry(TwipsToPixels(120), TwipsToPixels(840), TwipsToPixels(4560),
                            TwipsToPixels(285));
    cmdOK->setGeometry(TwipsToPixels(1852), TwipsToPixels(1440), TwipsToPixels(1095),
                       TwipsToPixels(375));
    setFixedSize(TwipsToPixels(4800), TwipsToPixels(2040));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    CenterForm(this);
}

} // namespace Sequara
