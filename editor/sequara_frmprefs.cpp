/*
 * Edits a handful of settings held in the owner window's ini file. The constructor builds and
 * connects the widgets, then Form_Load fills them from the file. Changes live only in the widgets
 * until cmdOK_Click writes them out and hands the directory to the owner and the output device to
 * the audio engine.
 */
#include "sequara_frmprefs.h"

#include "appdir.h"
#include "audioengine.h"
#include "frmmain.h"
#include "global.h"
#include "outputchoice.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                   TwipsToPixels(height));
}
// Form_Load ticks a box only for exactly "1", so this must keep writing that text.
QString Flag(const QCheckBox* box) {
    return box->isChecked() ? "1" : "0";
}
} // namespace

namespace Sequara {

frmPrefs::frmPrefs(frmMain* owner) : QDialog(owner), owner_(owner) {
    setWindowTitle("Preferences");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* label = new QLabel("Default &Save Directory:", this);
    txtDefaultDir = new QLineEdit(this);
    label->setBuddy(txtDefaultDir);
    cmdBrowseforACRDir = new QPushButton("...", this);
    chkSaveDir = new QCheckBox("Remember Last Wave &Directory", this);
    // "Default &Save Directory:" holds S.
    chkSaveSize = new QCheckBox("Remember Window Si&ze", this);
    chkShowPaths = new QCheckBox("Show &Pathnames", this);
    auto* outputLabel = new QLabel("Pre&view Output:", this);
    cboPreviewOutput = new QComboBox(this);
    outputLabel->setBuddy(cboPreviewOutput);
    lblPreviewOnAir = new QLabel("Previews will be heard on the player's on-air output.", this);
    lblPreviewOnAir->setStyleSheet("color: #b00000");
    cmdOK = new QPushButton("&OK", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdOK->setDefault(true);
    // Buttons in a dialog are auto-default unless told otherwise, and one with the focus would
    // then take Enter from OK.
    cmdBrowseforACRDir->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    // Left, top, width and height in twips. The rows keep a margin of 240 on both sides: the combo
    // box ends at 1800 + 3480 = 5280, and the dialog is 5520 wide.
    Place(label, 240, 180, 4200, 255);
    Place(txtDefaultDir, 240, 450, 4560, 315);
    Place(cmdBrowseforACRDir, 4860, 450, 420, 315);
    Place(chkSaveDir, 240, 960, 4800, 315);
    Place(chkSaveSize, 240, 1335, 4800, 315);
    Place(chkShowPaths, 240, 1710, 4800, 315);
    Place(outputLabel, 240, 2130, 1500, 255);
    Place(cboPreviewOutput, 1800, 2085, 3480, 315);
    Place(lblPreviewOnAir, 240, 2460, 5040, 255);
    Place(cmdOK, 1560, 2820, 1095, 375);
    Place(cmdCancel, 2880, 2820, 1095, 375);
    setFixedSize(TwipsToPixels(5520), TwipsToPixels(3420));

    connect(cmdBrowseforACRDir, &QPushButton::clicked, this,
            [this] { cmdBrowseforACRDir_Click(); });
    connect(cboPreviewOutput, &QComboBox::currentIndexChanged, this,
            [this] { ShowPreviewOnAir(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Comes last because it writes into the widgets created above.
    Form_Load();
}

void frmPrefs::Form_Load() {
    const QString ini = owner_->IniFile;
    txtDefaultDir->setText(ReadINI(ini, "General", "Default Dir", AppDir()));
    chkSaveDir->setChecked(ReadINI(ini, "General", "SaveDir", "0") == "1");
    chkSaveSize->setChecked(ReadINI(ini, "General", "SaveSize", "0") == "1");
    // Without the key the window starts with file names only, while this box shows ticked.
    chkShowPaths->setChecked(ReadINI(ini, "General", "ShowPaths", "1") == "1");
    FillOutputChoice(cboPreviewOutput, ReadINI(ini, "Audio", "Preview", ""));
    // currentIndexChanged fires only when the index really changes, so the warning is also set
    // directly here.
    ShowPreviewOnAir();
    CenterForm(this);
}

void frmPrefs::ShowPreviewOnAir() {
    // The editor cannot know whether the player is on air, only where it plays: the player's
    // Programme output, read from its settings beside ours. "" is the system default, so two
    // outputs left on it share one device.
    const QString programme =
        ReadINI(JoinPath(SettingsDir(), "Jinglox.ini"), "Audio", "Programme", "");
    // Equal names mean one device: with "" on both sides the warning shows, with a named device on
    // just one side it is hidden.
    lblPreviewOnAir->setVisible(ChosenOutput(cboPreviewOutput) == programme);
}

// An empty answer leaves the typed directory alone. The chosen one goes only into the text field,
// so Cancel still discards it.
void frmPrefs::cmdBrowseforACRDir_Click() {
    const QString dir = ChooseDirectory(owner_->CMDialog1, txtDefaultDir->text());
    if (!dir.isEmpty())
        txtDefaultDir->setText(dir);
}

// The preview device and default directory take effect at once as well as being saved; the three
// tick boxes are only written to the file here.
void frmPrefs::cmdOK_Click() {
    const QString ini = owner_->IniFile;
    WriteINI(ini, "General", "SaveDir", Flag(chkSaveDir));
    WriteINI(ini, "General", "SaveSize", Flag(chkSaveSize));
    WriteINI(ini, "General", "ShowPaths", Flag(chkShowPaths));
    WriteINI(ini, "General", "Default Dir", txtDefaultDir->text());
    WriteINI(ini, "Audio", "Preview", ChosenOutput(cboPreviewOutput));
    AudioEngine::Instance().SetOutputDevice(AudioOutput::Preview, ChosenOutput(cboPreviewOutput));
    owner_->DefaultDir = txtDefaultDir->text();
    accept();
}

void frmPrefs::cmdCancel_Click() {
    reject();
}

} // namespace Sequara
