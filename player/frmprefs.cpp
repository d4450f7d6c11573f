/*
 * Builds the preferences dialog, fills it from the settings file and, on Ok, stores the values and
 * applies them to the running player. The constructor creates all the controls, including the
 * on-air and sound blocks, and then calls Form_Load, which relies on every one of them existing.
 * The browse and preset buttons change only the text boxes. Ok first asks InputRefusal for an
 * objection; without one it writes the settings, hands them to the deck, the audio engine, the
 * main window and the monitor, and closes. The owner window supplies the settings path and the
 * deck, so it must not be null.
 */
#include "frmprefs.h"

#include "appdir.h"
#include "audioengine.h"
#include "frmjinglox.h"

#include "deck.h"
#include "frmmonitor.h"
#include "global.h"
#include "msgbox.h"
#include "nowplaying.h"
#include "outputchoice.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

// Names the editor beside this program's own executable; the result serves as the default when the
// settings name no editor.
QString DefaultAutoCartEditor() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("sequara.exe");
#else
    const QString name = QStringLiteral("sequara");
#endif
    return JoinPath(QCoreApplication::applicationDirPath(), name);
}

namespace {

// A labelled text box with a "..." button on one row of the grid.
QLineEdit* PathRow(QGridLayout* grid, int row, const QString& caption, QPushButton** browse) {
    // The widgets start without a parent. They get one when the grid is added, through its outer
    // layouts, to the layout installed on the dialog.
    auto* box = new QLineEdit;
    auto* label = new QLabel(caption);
    // The buddy link makes the caption's access key, the letter after "&", move the focus to the
    // box.
    label->setBuddy(box);
    *browse = new QPushButton("...");
    (*browse)->setFixedWidth(TwipsToPixels(375));
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    grid->addWidget(*browse, row, 2);
    return box;
}

// Like PathRow without the button, so its rows fill only two columns.
QLineEdit* TitleRow(QGridLayout* grid, int row, const QString& caption) {
    auto* box = new QLineEdit;
    auto* label = new QLabel(caption);
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

// The written form of a check box, matching what Form_Load compares with when it reads the options
// back.
const char* OnOff(bool on) {
    return on ? "1" : "0";
}

} // namespace

// The layouts are nested before Form_Load runs, so that its size hint covers the whole dialog.
frmPrefs::frmPrefs(frmJinglox* owner)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint), CMDialog1(this), owner_(owner) {
    setWindowTitle("Jinglox Preferences");

    auto* paths = new QGridLayout;
    txtLogViewer = PathRow(paths, 0, "Log &Viewer:", &cmdBrowseLogViewer);
    txtLogPath = PathRow(paths, 1, "Log File &Path:", &cmdBrowseLogPath);
    txtAutoCartEditorPath = PathRow(paths, 2, "AutoCart &Editor:", &cmdBrowseEditor);

    auto* titles = new QGroupBox("&Titles");
    auto* titleGrid = new QGridLayout(titles);
    txtAutoCartTitle = TitleRow(titleGrid, 0, "&AutoCart List:");
    txtCart1Title = TitleRow(titleGrid, 1, "Cart &1 List:");
    txtCart2Title = TitleRow(titleGrid, 2, "Cart &2 List:");
    txtCart3Title = TitleRow(titleGrid, 3, "Cart &3 List:");
    cmdDefaults = new QPushButton("&Defaults");
    cmdSatDefaults = new QPushButton("&Satellite Defaults");
    auto* presets = new QHBoxLayout;
    presets->addWidget(cmdDefaults);
    presets->addWidget(cmdSatDefaults);
    // Row 4 lies below the four title rows, and the buttons span both columns.
    titleGrid->addLayout(presets, 4, 0, 1, 2);

    chkLogging = new QCheckBox("AutoCart &Logging");
    chkWaveDir = new QCheckBox("Remember &Wave Directory");
    chkWindowSize = new QCheckBox("Remember Window Si&ze");
    chkShowPaths = new QCheckBox("Show Path&names");
    chkStartSelectedFile = new QCheckBox("Start Play with Selected &File");
    chkContAutoSeq = new QCheckBox("Continuous AutoSe&quence");
    // Every letter of this one is taken by the dialog's other access keys.
    chkCartsOver = new QCheckBox("Carts play over the programme");
    auto* checks = new QGridLayout;
    checks->addWidget(chkLogging, 0, 0);
    checks->addWidget(chkWaveDir, 1, 0);
    checks->addWidget(chkWindowSize, 2, 0);
    checks->addWidget(chkShowPaths, 0, 1);
    checks->addWidget(chkStartSelectedFile, 1, 1);
    checks->addWidget(chkContAutoSeq, 2, 1);
    checks->addWidget(chkCartsOver, 3, 0, 1, 2);

    // ---- Audio outputs: one device for each of the three outputs ----
    // No access key on the title: "&Ok" holds O, and its rows have keys of their own.
    auto* outputs = new QGroupBox("Audio Outputs");
    auto* outputGrid = new QGridLayout(outputs);
    // Holds the addresses of the member pointers, so the loop can create each box and store it in
    // its member. Boxes and captions are matched by index and must stay in the same order.
    QComboBox** outputBoxes[3] = {&cboProgrammeOutput, &cboCartsOutput, &cboPreviewOutput};
    const char* outputCaptions[3] = {"P&rogramme (AutoCart):", "Cart pla&yers:", "Prev&iew:"};
    for (int i = 0; i < 3; ++i) {
        *outputBoxes[i] = new QComboBox;
        auto* label = new QLabel(outputCaptions[i]);
        label->setBuddy(*outputBoxes[i]);
        outputGrid->addWidget(label, i, 0);
        outputGrid->addWidget(*outputBoxes[i], i, 1);
    }
    // ---- end of audio outputs ----

    cmdOK = new QPushButton("&Ok");
    cmdCancel = new QPushButton("&Cancel");
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    // The sound settings take a column of their own beside the rest.
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* form = new QVBoxLayout;
    form->addLayout(paths);
    form->addWidget(titles);
    form->addLayout(checks);
    form->addWidget(outputs);
    // Creates the on-air controls as well as placing them, so it has to run before Form_Load sets
    // their values.
    form->addWidget(MakeOnAirBlock());
    columns->addLayout(form);
    columns->addWidget(MakeSoundBlock());
    outer->addLayout(columns);
    outer->addLayout(buttons);

    connect(cmdBrowseLogViewer, &QPushButton::clicked, this,
            [this] { cmdBrowseLogViewer_Click(); });
    connect(cmdBrowseLogPath, &QPushButton::clicked, this, [this] { cmdBrowseLogPath_Click(); });
    connect(cmdBrowseEditor, &QPushButton::clicked, this, [this] { cmdBrowseEditor_Click(); });
    connect(cmdDefaults, &QPushButton::clicked, this, [this] { cmdDefaults_Click(); });
    connect(cmdSatDefaults, &QPushButton::clicked, this, [this] { cmdSatDefaults_Click(); });
    // Ok goes to cmdOK_Click and not straight to accept, so that bad input can keep the dialog
    // open.
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    Form_Load();
}

void frmPrefs::Form_Load() {
    const QString& ini = owner_->SettingsFile();
    // Logging is taken from the deck and not from the settings file, so the box shows the state in
    // force now.
    chkLogging->setChecked(owner_->PlayoutDeck().LoggingOn);
    CMDialog1.Flags = cdlOFNHideReadOnly;
    txtLogViewer->setText(ReadINI(ini, "Logs", "Viewer", "notepad"));
    txtLogPath->setText(ReadINI(ini, "Logs", "Path", JoinPath(AppDir(), "Logs")));
    txtAutoCartEditorPath->setText(
        ReadINI(ini, "Accessories", "AutoCart Editor", DefaultAutoCartEditor()));
    // The fallback titles are the same four that cmdDefaults_Click sets; a change to one set
    // belongs in the other too.
    SetTitles(ReadINI(ini, "Titles", "Autocart", "&Auto Cart"),
              ReadINI(ini, "Titles", "Cart 1", "Cart &1"),
              ReadINI(ini, "Titles", "Cart 2", "Cart &2"),
              ReadINI(ini, "Titles", "Cart 3", "Cart &3"));
    // Only the value 1 ticks a box. The last argument is the default for a missing entry, so the
    // wave directory is remembered unless switched off, while the options after it start off.
    chkWaveDir->setChecked(Val(ReadINI(ini, "Options", "RememberWaveDir", "1")) == 1);
    chkWindowSize->setChecked(Val(ReadINI(ini, "Options", "RememberSize", "0")) == 1);
    chkShowPaths->setChecked(Val(ReadINI(ini, "Options", "ShowPaths", "0")) == 1);
    chkStartSelectedFile->setChecked(
        Val(ReadINI(ini, "Options", "Start with Selected File", "0")) == 1);
    chkContAutoSeq->setChecked(Val(ReadINI(ini, "Options", "Continuous AutoSequence", "0")) == 1);
    // Compares the text itself, so here nothing but exactly "1" counts as on.
    chkCartsOver->setChecked(ReadINI(ini, "Options", "CartsOverProgramme", "0") == "1");
    // ---- Audio outputs ----
    FillOutputChoice(cboProgrammeOutput, ReadINI(ini, "Audio", "Programme", ""));
    FillOutputChoice(cboCartsOutput, ReadINI(ini, "Audio", "Carts", ""));
    FillOutputChoice(cboPreviewOutput, ReadINI(ini, "Audio", "Preview", ""));
    // ---- end of audio outputs ----
    LoadOnAirBlock();
    LoadSoundBlock();
    // A fixed window of at least its designed size.
    const QSize designed(TwipsToPixels(4950), TwipsToPixels(5400));
    // Takes the larger value on each axis: a designed size of 330 x 360 and a hint of 700 x 300
    // would give 700 x 360. It comes after the controls are filled and before centring, which
    // needs the final size.
    setFixedSize(designed.expandedTo(sizeHint()));
    CenterForm(this);
}

// Fills the boxes only. The titles reach the settings file and the main window when Ok is pressed.
void frmPrefs::SetTitles(const QString& autoCart, const QString& cart1, const QString& cart2,
                         const QString& cart3) {
    txtAutoCartTitle->setText(autoCart);
    txtCart1Title->setText(cart1);
    txtCart2Title->setText(cart2);
    txtCart3Title->setText(cart3);
}

void frmPrefs::cmdDefaults_Click() {
    SetTitles("&Auto Cart", "Cart &1", "Cart &2", "Cart &3");
}

void frmPrefs::cmdSatDefaults_Click() {
    // The "&" marks travel with the titles as ordinary text and are stored with them.
    SetTitles("&Commercial Break", "&Magic Call", "&Top of The Hour", "&Liners");
}

// Returns the chosen path, or an empty string when the dialog reports anything but success; the
// callers take empty to mean that the box keeps its text. The fields are set afresh on each call
// because the same dialog object also serves the log folder.
QString frmPrefs::LocateProgram(const QString& title) {
    CMDialog1.CancelError = true;
    CMDialog1.DialogTitle = title;
    CMDialog1.InitDir = AppDir();
    CMDialog1.Filter = "Programs (*.exe)|*.exe|All Files (*.*)|*.*";
#ifdef Q_OS_WIN
    CMDialog1.FilterIndex = 1;
#else
    CMDialog1.FilterIndex = 2; // programs here carry no extension
#endif
    // Drops the name left by an earlier browse, so that it is not carried into this one.
    CMDialog1.FileName.clear();
    if (CMDialog1.ShowOpen() != 0)
        return {};
    return CMDialog1.FileName;
}

void frmPrefs::cmdBrowseLogViewer_Click() {
    const QString path = LocateProgram("Locate Log Viewer");
    if (!path.isEmpty())
        txtLogViewer->setText(path);
}

void frmPrefs::cmdBrowseEditor_Click() {
    const QString path = LocateProgram("Locate AutoCart Editor");
    if (!path.isEmpty())
        txtAutoCartEditorPath->setText(path);
}

void frmPrefs::cmdBrowseLogPath_Click() {
    // Passes the current folder along; an empty answer leaves it in place.
    const QString dir = ChooseDirectory(CMDialog1, txtLogPath->text());
    if (!dir.isEmpty())
        txtLogPath->setText(dir);
}

// Returns the first objection as a message for the user, or an empty string when the input can be
// stored. It changes nothing, so cmdOK_Click can call it before its first write.
QString frmPrefs::InputRefusal() const {
    // A path read back cut would name another place; it is refused whole instead.
    const std::pair<const char*, QLineEdit*> paths[] = {
        {"Log Viewer", txtLogViewer},
        {"Log File Path", txtLogPath},
        {"AutoCart Editor", txtAutoCartEditorPath},
        {"Now playing JSON file", txtNowPlayingFile}};
    // The limit itself is still allowed: a text of exactly MaxIniValueChars passes and one
    // character more is refused. The length counts UTF-16 units, as QString does.
    for (const auto& [name, edit] : paths)
        if (edit->text().size() > MaxIniValueChars)
            return QString("%1 is longer than %2 characters.").arg(name).arg(MaxIniValueChars);
    // A box with nothing but spaces counts as empty and is not examined as a path.
    if (const QString np = txtNowPlayingFile->text().trimmed(); !np.isEmpty())
        if (const QString why = NowPlayingRefusal(np); !why.isEmpty())
            return why;
    // The stream settings are examined only when a server is entered; without one, a leftover user
    // name does not block Ok.
    if (!txtStreamServer->text().trimmed().isEmpty())
        if (const QString why =
                StreamSettingsRefusal(txtStreamServer->text(), txtStreamUser->text());
            !why.isEmpty())
            return why + ".";
    return {};
}

void frmPrefs::cmdOK_Click() {
    // Must stay ahead of every write below: a refusal then leaves the settings file and the player
    // as they were, and the dialog stays open for a correction.
    if (const QString why = InputRefusal(); !why.isEmpty()) {
        MsgBox(why, vbExclamation);
        return;
    }
    frmJinglox& w = *owner_;
    Deck& deck = w.PlayoutDeck();
    const QString& ini = w.SettingsFile();
    // Takes effect in the deck at once; the matching write further down keeps it for later.
    deck.LoggingOn = chkLogging->isChecked();
    WriteINI(ini, "Logs", "Viewer", txtLogViewer->text());
    WriteINI(ini, "Logs", "Path", txtLogPath->text());
    WriteINI(ini, "Accessories", "AutoCart Editor", txtAutoCartEditorPath->text());
    WriteINI(ini, "Titles", "Autocart", txtAutoCartTitle->text());
    WriteINI(ini, "Titles", "Cart 1", txtCart1Title->text());
    WriteINI(ini, "Titles", "Cart 2", txtCart2Title->text());
    WriteINI(ini, "Titles", "Cart 3", txtCart3Title->text());
    WriteINI(ini, "Options", "Logging", OnOff(chkLogging->isChecked()));
    WriteINI(ini, "Options", "RememberWaveDir", OnOff(chkWaveDir->isChecked()));
    WriteINI(ini, "Options", "RememberSize", OnOff(chkWindowSize->isChecked()));
    WriteINI(ini, "Options", "ShowPaths", OnOff(chkShowPaths->isChecked()));
    WriteINI(ini, "Options", "Start With Selected File", OnOff(chkStartSelectedFile->isChecked()));
    WriteINI(ini, "Options", "Continuous AutoSequence", OnOff(chkContAutoSeq->isChecked()));
    WriteINI(ini, "Options", "CartsOverProgramme", OnOff(chkCartsOver->isChecked()));
    // ---- Audio outputs: stored, and the engine moves each output at once ----
    WriteINI(ini, "Audio", "Programme", ChosenOutput(cboProgrammeOutput));
    WriteINI(ini, "Audio", "Carts", ChosenOutput(cboCartsOutput));
    WriteINI(ini, "Audio", "Preview", ChosenOutput(cboPreviewOutput));
    // The engine gets the same choices that were just stored, so the running outputs and the
    // settings file agree.
    AudioEngine& engine = AudioEngine::Instance();
    engine.SetOutputDevice(AudioOutput::Programme, ChosenOutput(cboProgrammeOutput));
    engine.SetOutputDevice(AudioOutput::Carts, ChosenOutput(cboCartsOutput));
    engine.SetOutputDevice(AudioOutput::Preview, ChosenOutput(cboPreviewOutput));
    // ---- end of audio outputs ----

    w.ShowPaths(chkShowPaths->isChecked() ? "1" : "0");

    const QString titles[4] = {txtAutoCartTitle->text(), txtCart1Title->text(),
                               txtCart2Title->text(), txtCart3Title->text()};
    // List numbers start at 1: index 0, the AutoCart title, goes to list 1, and the three carts go
    // to lists 2 to 4.
    for (int i = 0; i < 4; ++i)
        w.SetListTitle(i + 1, titles[i]);

    // The window places the AutoSequence box by its caption.
    deck.ContinuousAutoSeq = chkContAutoSeq->isChecked();
    deck.CartsOverProgramme = chkCartsOver->isChecked();
    w.chkAutoSeq->setText(deck.ContinuousAutoSeq ? "Auto Seque&nce - Loop" : "Auto Seque&nce");
    // Lays the window out again, which has to follow the caption change above.
    w.Form_Resize();

    deck.StartWithSelected = chkStartSelectedFile->isChecked();
    // The two blocks store their own settings. Both run before accept, so whoever waits for the
    // dialog finds everything in place when it closes.
    SaveOnAirBlock();
    SaveSoundBlock();
    accept();
}

void frmPrefs::cmdCancel_Click() {
    reject();
}

// ---- On air: monitor warning, now-playing file, stream title --------------------------------

QWidget* frmPrefs::MakeOnAirBlock() {
    // Its rows have access keys of their own; the letters of the box's title are all taken.
    auto* box = new QGroupBox("On Air");
    auto* grid = new QGridLayout(box);
    spnWarningSeconds = new QSpinBox;
    // A spin box clamps what it is given, so a stored value outside the range loads as the nearest
    // limit. Here 0 switches the monitor's warning off, as frmMonitor warns only for values above
    // 0.
    spnWarningSeconds->setRange(0, 600);
    spnWarningSeconds->setSuffix(" s");
    // Late enough that a file delivered or replaced shortly before its slot is the one that airs,
    // early enough that a slow share has time to answer.
    spnPrepareNextSeconds = new QSpinBox;
    spnPrepareNextSeconds->setRange(1, 600);
    spnPrepareNextSeconds->setSuffix(" s");
    // How far the programme is lowered while a cart plays over it; 0 leaves it as it is.
    spnCartDuckDb = new QSpinBox;
    spnCartDuckDb->setRange(0, 40);
    spnCartDuckDb->setSuffix(" dB");
    // Qt shows this text in place of the number at the minimum, here 0.
    spnCartDuckDb->setSpecialValueText("not lowered");
    txtNowPlayingFile = new QLineEdit;
    // Placeholders are only drawn while a box is empty; text() still returns an empty string, and
    // that is what gets stored.
    txtNowPlayingFile->setPlaceholderText("none");
    txtStreamServer = new QLineEdit;
    txtStreamServer->setPlaceholderText("none");
    txtStreamMount = new QLineEdit;
    txtStreamMount->setPlaceholderText("/live");
    txtStreamUser = new QLineEdit;
    txtStreamUser->setPlaceholderText("source");
    txtStreamPassword = new QLineEdit;
    txtStreamPassword->setEchoMode(QLineEdit::Password);
    // The position in the list is the grid row, so moving an entry moves its row on screen.
    const QList<QPair<QString, QWidget*>> rows = {
        {"Monitor warnin&g before the end:", spnWarningSeconds},
        {"Prepare ne&xt file before its slot:", spnPrepareNextSeconds},
        {"Programme under a cart lowered by:", spnCartDuckDb},
        {"Now playing &JSON file:", txtNowPlayingFile},
        {"Stream server (&host:port):", txtStreamServer},
        {"Stream &mount:", txtStreamMount},
        {"Stream &user:", txtStreamUser},
        {"Stream password:", txtStreamPassword}};
    for (int r = 0; r < rows.size(); ++r) {
        auto* label = new QLabel(rows[r].first);
        // Gives the captions that have an access key a control to focus.
        label->setBuddy(rows[r].second);
        grid->addWidget(label, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    return box;
}

void frmPrefs::LoadOnAirBlock() {
    const QString& ini = owner_->SettingsFile();
    // The conversion to int drops any fraction, so 7.9 would load as 7.
    spnWarningSeconds->setValue(int(Val(ReadINI(ini, "Monitor", "Warning Seconds", "10"))));
    spnPrepareNextSeconds->setValue(int(Val(ReadINI(ini, "Options", "Prepare Next File", "10"))));
    // The file holds the change in level, which is negative, while the box shows a positive
    // reduction. A stored -12 shows as 12, and -12.5 rounds to 13. A positive value such as 6
    // turns into -6, which the range clamps to 0.
    spnCartDuckDb->setValue(int(std::lround(-Val(ReadINI(ini, "Options", "CartDuckDb", "0")))));
    txtNowPlayingFile->setText(ReadINI(ini, "Now Playing", "File", ""));
    txtStreamServer->setText(ReadINI(ini, "Now Playing", "Server", ""));
    txtStreamMount->setText(ReadINI(ini, "Now Playing", "Mount", ""));
    txtStreamUser->setText(ReadINI(ini, "Now Playing", "User", ""));
    txtStreamPassword->setText(ReadINI(ini, "Now Playing", "Password", ""));
}

// Runs after InputRefusal has passed, as the last part of cmdOK_Click but one, and uses the same
// sections and keys as LoadOnAirBlock.
void frmPrefs::SaveOnAirBlock() {
    const QString& ini = owner_->SettingsFile();
    WriteINI(ini, "Monitor", "Warning Seconds", QString::number(spnWarningSeconds->value()));
    WriteINI(ini, "Options", "Prepare Next File", QString::number(spnPrepareNextSeconds->value()));
    // Turns the sign back: 12 in the box is stored as -12, and the deck gets the same value
    // directly below.
    WriteINI(ini, "Options", "CartDuckDb", QString::number(-spnCartDuckDb->value()));
    owner_->PlayoutDeck().CartDuckDb = -spnCartDuckDb->value();
    WriteINI(ini, "Now Playing", "File", txtNowPlayingFile->text());
    WriteINI(ini, "Now Playing", "Server", txtStreamServer->text());
    WriteINI(ini, "Now Playing", "Mount", txtStreamMount->text());
    WriteINI(ini, "Now Playing", "User", txtStreamUser->text());
    WriteINI(ini, "Now Playing", "Password", txtStreamPassword->text());
    // The monitor may not exist, hence the check. Where it does, ShowOnAir reads WarningSeconds on
    // every refresh, so the new limit shows at the next tick while the window is visible.
    if (owner_->OnAirMonitor())
        owner_->OnAirMonitor()->WarningSeconds = spnWarningSeconds->value();
}

// ---- end of on air ----------------------------------------------------------------------------
