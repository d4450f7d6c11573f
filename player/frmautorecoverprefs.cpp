/*
 * Edits the AutoRecover section of an INI file in a dialog. The constructor builds the controls
 * and ends with Form_Load, which fills them from the file, using defaults for missing keys.
 * Nothing is written until OK, which first brings the two typed numbers into range and then stores
 * every setting; Cancel leaves the file alone. One check box greys out the controls it overrides,
 * without changing their values.
 */
#include "frmautorecoverprefs.h"

#include "global.h"
#include "settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString Section = QStringLiteral("AutoRecover");

// A number between two captions on one row.
QHBoxLayout* NumberRow(const QString& before, QLineEdit* box, const QString& after) {
    // Making the box the label's buddy lets the "&" letter in the first caption move the focus
    // into it.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(before);
    label->setBuddy(box);
    box->setFixedWidth(TwipsToPixels(615));
    row->addWidget(label);
    row->addWidget(box);
    row->addWidget(new QLabel(after));
    row->addStretch();
    return row;
}
} // namespace

// Cuts off the fraction, then holds the result between 10 and 65: "9.9" gives "10", "20.7" gives
// "20" and "70" gives "65". With both limits tested first, the conversion to an integer below sees
// only small values.
QString BoundedSaveInterval(const QString& text) {
    const double whole = std::trunc(Val(text));
    if (whole < 10)
        return "10";
    if (whole > 65)
        return "65";
    return NumText((long long)whole);
}

// Unlike the save interval this has no upper limit, and a whole number that is not negative comes
// back exactly as typed. "4.5" gives "4" and "-3" gives "0".
QString BoundedIgnoreTime(const QString& text) {
    const double v = Val(text);
    QString result = text;
    if (v != std::trunc(v))
        result = NumText((long long)std::trunc(v));
    if (Val(result) < 0)
        result = "0";
    return result;
}

frmAutoRecoverPrefs::frmAutoRecoverPrefs(const QString& iniFile, QWidget* parent)
    : QDialog(parent), iniFile_(iniFile) {
    setWindowTitle("AutoRecover Settings");
    chkAutoResume = new QCheckBox("AutoResume &Playback (AutoCart Only!)");
    txtSaveInterval = new QLineEdit;
    chkStartAtLast = new QCheckBox("&Always start at last position.");
    txtIgnoreTime = new QLineEdit;
    frmTimePast = new QGroupBox("If &Downtime > Time remaining");
    optStop = new QRadioButton("&Just Stop");
    optStartOver = new QRadioButton("Start at Group &1 of AutoCart File if loaded");
    optStartAtLast = new QRadioButton("Start &from last position");
    cmdOK = new QPushButton("&Ok");
    cmdCancel = new QPushButton("&Cancel");
    cmdOK->setDefault(true);

    auto* options = new QVBoxLayout(frmTimePast);
    options->addWidget(optStop);
    options->addWidget(optStartOver);
    options->addWidget(optStartAtLast);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* form = new QVBoxLayout(this);
    form->addWidget(chkAutoResume);
    form->addLayout(
        NumberRow("&Save playback status every", txtSaveInterval, "seconds while playing."));
    form->addWidget(chkStartAtLast);
    form->addLayout(
        NumberRow("Start at &last position if less than", txtIgnoreTime, "minutes elapsed."));
    form->addWidget(frmTimePast);
    form->addLayout(buttons);
    // The layout dictates the window's size, so the user cannot resize it.
    form->setSizeConstraint(QLayout::SetFixedSize); // fixed border

    connect(chkStartAtLast, &QCheckBox::toggled, this, [this] { chkStartAtLast_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The toggled connection is already in place here, so loading a ticked box greys out the
    // dependent controls by itself as well.
    Form_Load();
}

void frmAutoRecoverPrefs::Form_Load() {
    // A missing key counts as "0", which leaves the box clear; only a value of 1 ticks it.
    chkAutoResume->setChecked(Val(ReadINI(iniFile_, Section, "AutoResume", "0")) == 1);
    txtSaveInterval->setText(ReadINI(iniFile_, Section, "Save Interval", "20"));
    chkStartAtLast->setChecked(Val(ReadINI(iniFile_, Section, "Start At Last", "0")) == 1);
    txtIgnoreTime->setText(ReadINI(iniFile_, Section, "Ignore Time", "4"));
    // The choice is stored as "1", "2" or "3" and compared as text, with "1" for a missing key.
    // Any other stored text leaves all three buttons clear.
    const QString downTooLong = ReadINI(iniFile_, Section, "DownTooLong", "1");
    optStop->setChecked(downTooLong == "1");
    optStartOver->setChecked(downTooLong == "2");
    optStartAtLast->setChecked(downTooLong == "3");
    // Called directly because toggled is emitted only on a change: a box that was clear and stays
    // clear would not set the state of the controls below it.
    chkStartAtLast_Click();
    adjustSize();
    CenterForm(this);
}

void frmAutoRecoverPrefs::chkStartAtLast_Click() {
    // Always starting at the last position makes the downtime rules moot.
    const bool free = !chkStartAtLast->isChecked();
    // The values stay in the disabled controls and cmdOK_Click still stores them, so they are back
    // in force once the box is cleared.
    txtIgnoreTime->setEnabled(free);
    frmTimePast->setEnabled(free);
    optStop->setEnabled(free);
    optStartOver->setEnabled(free);
    optStartAtLast->setEnabled(free);
}

void frmAutoRecoverPrefs::cmdOK_Click() {
    // The corrected numbers go back into the boxes first and are saved from there: "5" and "4.5"
    // are stored as "10" and "4".
    txtSaveInterval->setText(BoundedSaveInterval(txtSaveInterval->text()));
    txtIgnoreTime->setText(BoundedIgnoreTime(txtIgnoreTime->text()));
    QString downTooLong;
    if (optStop->isChecked())
        downTooLong = "1";
    else if (optStartOver->isChecked())
        downTooLong = "2";
    else if (optStartAtLast->isChecked())
        downTooLong = "3";
    // The digits written here must match those Form_Load compares with, or a saved choice would
    // not come back at the next opening.
    WriteINI(iniFile_, Section, "AutoResume", chkAutoResume->isChecked() ? "1" : "0");
    WriteINI(iniFile_, Section, "Save Interval", txtSaveInterval->text());
    WriteINI(iniFile_, Section, "Start At Last", chkStartAtLast->isChecked() ? "1" : "0");
    WriteINI(iniFile_, Section, "Ignore Time", txtIgnoreTime->text());
    WriteINI(iniFile_, Section, "DownTooLong", downTooLong);
    accept();
}

void frmAutoRecoverPrefs::cmdCancel_Click() {
    reject();
}
