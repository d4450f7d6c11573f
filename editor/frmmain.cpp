#include "frmmain.h"

#include "analysiscache.h"
#include "analysisqueue.h"
#include "appdir.h"
#include "audioengine.h"
#include "autocart.h"
#include "frmfavorites.h"
#include "global.h"
#include "mp3control.h"
#include "msgbox.h"
#include "screenfit.h"
#include "sequara_frmabout.h"
#include "sequara_frmprefs.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"
#include "wrapbutton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QShortcut>

const QString EditorTitle = "AutoCart Editor";

namespace {
// The layout rules are written for the window's outer size. The controls live in the central
// area, so the outer size is taken as that area plus the classic borders, title bar, menu bar and
// status bar; the layout then looks the same with or without a window manager's frame.
constexpr int kNonClientWidth = 120;
constexpr int kNonClientHeight = 1005;
constexpr int kMinWidth = 6765;
constexpr int kMinHeight = 4200;
constexpr int kButtonHeight = 375;
constexpr int kListTop = 360;

void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(qMax(0, width)),
                   TwipsToPixels(qMax(0, height)));
}
void Move(QWidget* w, int left, int top) {
    w->move(TwipsToPixels(left), TwipsToPixels(top));
}
int WidthOf(const QWidget* w) {
    return PixelsToTwips(w->width());
}
int LeftOf(const QWidget* w) {
    return PixelsToTwips(w->x());
}
} // namespace

QString EditorCommandLine(const QStringList& arguments) {
    const QStringList args = arguments.mid(1);
    if (args.isEmpty())
        return QString();
    const QString joined = args.join(' ');
    // The older form: the path in one pair of quotes, perhaps split at its blanks on the way.
    // A file whose name really is quoted so is still taken as it stands.
    if (joined.size() >= 2 && joined.startsWith(u'"') && joined.endsWith(u'"') &&
        joined.count(u'"') == 2 && !QFileInfo::exists(joined))
        return joined.mid(1, joined.size() - 2);
    // One argument is the path as it stands: '"' is legal in a file name.
    return args.size() == 1 ? args.first() : joined;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), CMDialog1(this) {
    ExitProgram = [] { QCoreApplication::exit(0); };
    Groups = {QString(), QString()};
    CreateControls();
    CreateMenus();
    setMinimumSize(TwipsToPixels(kMinWidth), TwipsToPixels(kMinHeight));
    resize(TwipsToPixels(7785), TwipsToPixels(4515));
}

frmMain::~frmMain() = default;

void frmMain::CreateControls() {
    auto* area = new QWidget(this);
    setCentralWidget(area);

    File1 = new QListWidget(area);
    lstGroup = new QListWidget(area);
    lstGroupNoPath = new QListWidget(area);
    for (QListWidget* l : {File1, lstGroup, lstGroupNoPath})
        l->setSelectionMode(QAbstractItemView::SingleSelection);

    lblFileTimeCaption = new QLabel("&Time -", area);
    lblFileTimeCaption->setBuddy(File1);
    lblFileTime = new QLabel(area);
    lblGroupNumber = new QLabel("&Group Number:", area);
    cboGroupNumber = new QComboBox(area);
    lblGroupNumber->setBuddy(cboGroupNumber);
    cboGroupNumber->installEventFilter(this);
    lblGroupTimeCaption = new QLabel("Time -", area);
    lblGroupTime = new QLabel(area);
    for (QLabel* l :
         {lblFileTimeCaption, lblFileTime, lblGroupNumber, lblGroupTimeCaption, lblGroupTime})
        l->setTextFormat(Qt::PlainText);
    lblFileTimeCaption->setTextFormat(Qt::AutoText);
    lblGroupNumber->setTextFormat(Qt::AutoText);

    cmdAdd = new WrapButton("&Add", area);
    cmdAddBefore = new WrapButton("Add &Before", area);
    cmdRemove = new WrapButton("&Remove", area);
    cmdChooseDir = new WrapButton("&Choose Wave Directory", area);
    // Alt+F and Alt+V open the File and View menus, so these two take other letters.
    cmdFavorites = new WrapButton("Fav&orites", area);
    cmdPlayWAV = new QPushButton("&Play", area);
    cmdPause = new QPushButton("Pa&use", area);
    cmdStop = new QPushButton("&Stop", area);
    cmdQuit = new QPushButton("&Quit", area);
    cmdPrevious = new QPushButton("<-Pr&evious", area);
    cmdNext = new QPushButton("&Next->", area);

    StatusBar1 = new StatusBar(this);
    setStatusBar(StatusBar1);
    Wave1 = new WaveControl(this);
    MP3Player1 = new Mp3Control(this);
    // The editor only previews; on a studio machine that is not the programme's output.
    Wave1->setOutput(AudioOutput::Preview);
    MP3Player1->setOutput(AudioOutput::Preview);
    // A silent or missing output is told, not logged: the editor keeps no logs.
    connect(&AudioEngine::Instance(), &AudioEngine::OutputTrouble, this,
            [](const QString& message) { MsgBoxWithoutWaiting(message, vbExclamation); });

    // A click fires on every change of the selection, by mouse or by keyboard.
    connect(File1, &QListWidget::itemSelectionChanged, this, [this] { File1_Click(); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { File1_DblClick(); });
    connect(lstGroup, &QListWidget::itemSelectionChanged, this, [this] { lstGroup_Click(); });
    connect(lstGroupNoPath, &QListWidget::itemSelectionChanged, this,
            [this] { lstGroupNoPath_Click(); });
    connect(lstGroup, &QListWidget::itemDoubleClicked, this, [this] { lstGroup_DblClick(); });
    connect(lstGroupNoPath, &QListWidget::itemDoubleClicked, this, [this] { lstGroup_DblClick(); });
    connect(cboGroupNumber, &QComboBox::activated, this, [this] { cboGroupNumber_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdAddBefore, &QPushButton::clicked, this, [this] { cmdAddBefore_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    connect(cmdChooseDir, &QPushButton::clicked, this, [this] { cmdChooseDir_Click(); });
    connect(cmdFavorites, &QPushButton::clicked, this, [this] { cmdFavorites_Click(); });
    connect(cmdPlayWAV, &QPushButton::clicked, this, [this] { cmdPlayWAV_Click(); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { ExitApp(); });
    connect(Wave1, &WaveControl::WaveDone, this, [this] { Wave1_WaveDone(); });
}

void frmMain::CreateMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    mnuFileNew =
        file->addAction("&New", QKeySequence("Ctrl+N"), this, [this] { mnuFileNew_Click(); });
    mnuOpen = file->addAction("&Open", QKeySequence("Ctrl+O"), this, [this] { mnuOpen_Click(); });
    mnuSave = file->addAction("&Save", QKeySequence("Ctrl+S"), this, [this] { mnuSave_Click(); });
    mnuFileSaveAs = file->addAction("Save &As", QKeySequence("Ctrl+A"), this,
                                    [this] { mnuFileSaveAs_Click(); });
    file->addSeparator();
    mnuFileTotalACRTime = file->addAction("&Total ACR Time", QKeySequence("Ctrl+T"), this,
                                          [this] { mnuFileTotalACRTime_Click(); });
    mnuFilePreferences = file->addAction("&Preferences", QKeySequence("Ctrl+P"), this,
                                         [this] { mnuFilePreferences_Click(); });
    file->addSeparator();
    mnuExit = file->addAction("E&xit", QKeySequence("Ctrl+X"), this, [this] { ExitApp(); });
    // Ctrl+Q is the desktop's quit key.
    mnuExit->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Ctrl+Q")});

    // Alt+E is "<-Pr&evious".
    QMenu* edit = menuBar()->addMenu("E&dit");
    mnuEditUndo =
        edit->addAction("&Undo", QKeySequence("Ctrl+Z"), this, [this] { mnuEditUndo_Click(); });
    mnuEditRedo = edit->addAction("&Redo", QKeySequence("Ctrl+Shift+Z"), this,
                                  [this] { mnuEditRedo_Click(); });
    edit->addSeparator();
    mnuEditMoveUp = edit->addAction("Move U&p", QKeySequence("Alt+Up"), this,
                                    [this] { mnuEditMoveUp_Click(); });
    mnuEditMoveDown = edit->addAction("Move &Down", QKeySequence("Alt+Down"), this,
                                      [this] { mnuEditMoveDown_Click(); });
    UpdateHistoryActions();

    QMenu* view = menuBar()->addMenu("&View");
    mnuViewShowPaths = view->addAction("Show &Paths", QKeySequence("Ctrl+W"), this,
                                       [this] { mnuViewShowPaths_Click(); });
    mnuViewShowPaths->setCheckable(true);

    QMenu* help = menuBar()->addMenu("&Help");
    mnuContents = help->addAction("&Contents", this, [this] { mnuContents_Click(); });
    mnuAbout = help->addAction("&About", this, [this] { mnuAbout_Click(); });
    // F1 anywhere in the window opens the help file.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { ShowHelp(); });
}

void frmMain::Form_Load(const QString& commandLine) {
    setWindowTitle(EditorTitle + " - Untitled");
    IniFile = JoinPath(SettingsDir(), "Sequara.ini");
    // Saves cut short by a crash or a kill left their temporary files beside these.
    RemoveSaveLeftovers(IniFile);
    RemoveSaveLeftovers(FavoritesFile());
    DefaultDir = ReadINI(IniFile, "General", "Default Dir", AppDir());
    // Lists saved where lists are kept, or the one this start opens, may have been cut short
    // the same way.
    RemoveAutoCartSaveLeftovers(DefaultDir);
    if (!commandLine.isEmpty())
        RemoveAutoCartSaveLeftovers(QFileInfo(commandLine).absolutePath());
    AudioEngine::Instance().SetOutputDevice(AudioOutput::Preview,
                                            ReadINI(IniFile, "Audio", "Preview", ""));
    ResetDocument();
    CMDialog1.CancelError = true;
    CMDialog1.Flags = cdlOFNOverwritePrompt | cdlOFNHideReadOnly;

    // A command line that names no existing file is passed over without a message.
    const QString& path = commandLine;
    if (!path.isEmpty() && FileExists(path)) {
        if (LoadAutoCartFile(path))
            LoadList(1);
    }

    SetPath(AppDir());
    StatusBar1->setPanelText(1, Path);
    if (ReadINI(IniFile, "General", "SaveDir", "0") == "1") {
        if (!SetPath(ReadINI(IniFile, "General", "WaveDir", AppDir())))
            SetPath(AppDir());
        StatusBar1->setPanelText(1, Path);
    }

    if (ReadINI(IniFile, "General", "SaveSize", "0") == "1") {
        const int w = int(Val(ReadINI(IniFile, "General", "Width", "7785")));
        const int h = int(Val(ReadINI(IniFile, "General", "Height", "4515")));
        resize(TwipsToPixels(w), TwipsToPixels(h));
        const int state = int(Val(ReadINI(IniFile, "General", "State", "0")));
        if (state == 2)
            setWindowState(Qt::WindowMaximized);
        else if (state == 1)
            setWindowState(Qt::WindowMinimized);
    }

    const bool paths = ReadINI(IniFile, "General", "ShowPaths", "0") != "0";
    lstGroup->setVisible(paths);
    lstGroupNoPath->setVisible(!paths);
    mnuViewShowPaths->setChecked(paths);

    if (!(windowState() & Qt::WindowMaximized))
        CenterForm(this);
    // A size remembered on a larger screen, or at a smaller scale factor, is fitted to this one.
    FitToScreen(this);
    StatusBar1->setPanelText(2, "Ready.");
}

void frmMain::Form_Resize() {
    if (isMinimized())
        return;
    const int W = PixelsToTwips(centralWidget()->width()) + kNonClientWidth;
    const int H = PixelsToTwips(centralWidget()->height()) + kNonClientHeight;

    const int fileWidth = int(0.341 * W);
    Place(File1, 120, kListTop, fileWidth, H - 2500);
    const int fileRight = 120 + fileWidth;
    const int groupLeft = fileRight + 1665;
    Place(lstGroup, groupLeft, kListTop, W - groupLeft - 240, H - 2500);
    lstGroupNoPath->setGeometry(lstGroup->geometry());

    // The buttons between the lists wrap their captions; the tallest one grows to hold it.
    const int addLeft = groupLeft - 1440;
    const int addWidth = 1440 - 150;
    const int captionWidth = TwipsToPixels(addWidth) - 8;
    const int captionHeight =
        cmdChooseDir->fontMetrics()
            .boundingRect(QRect(0, 0, captionWidth, 1000), Qt::TextWordWrap | Qt::TextShowMnemonic,
                          cmdChooseDir->text())
            .height();
    const int chooseHeight = qMax(kButtonHeight, PixelsToTwips(captionHeight + 10));
    Place(cmdAdd, addLeft, kListTop, addWidth, kButtonHeight);
    Place(cmdAddBefore, addLeft, kListTop + 480, addWidth, kButtonHeight);
    Place(cmdRemove, addLeft, kListTop + 960, addWidth, kButtonHeight);
    Place(cmdChooseDir, addLeft, kListTop + 960 + 480, addWidth, chooseHeight);
    Place(cmdFavorites, addLeft, kListTop + 960 + 480 + chooseHeight + 105, addWidth,
          kButtonHeight);

    Place(cmdPlayWAV, 120, H - 2025, 1095, kButtonHeight);
    Place(cmdQuit, 120, H - 1545, 1095, kButtonHeight);
    Place(cmdPause, fileRight - 1095, H - 2025, 1095, kButtonHeight);
    Place(cmdStop, fileRight - 1095, H - 1545, 1095, kButtonHeight);
    Place(cmdPrevious, groupLeft, H - 1665, 1095, kButtonHeight);
    Place(cmdNext, W - 1455, H - 1665, 1095, kButtonHeight);

    for (QLabel* l : {lblFileTimeCaption, lblGroupNumber, lblGroupTimeCaption})
        l->adjustSize();
    // The group time stands level with the Play button; a label centres its text vertically, so
    // at the button's height it reads on the button's line. A time's leading blank is the gap
    // after its caption.
    Place(lblGroupTimeCaption, int(0.63 * W), H - 2025, WidthOf(lblGroupTimeCaption),
          kButtonHeight);
    Place(lblGroupTime, LeftOf(lblGroupTimeCaption) + WidthOf(lblGroupTimeCaption), H - 2025, 1600,
          kButtonHeight);
    Move(lblGroupNumber, int(0.614 * W), 90);
    Place(cboGroupNumber, LeftOf(lblGroupNumber) + WidthOf(lblGroupNumber) + 20, 45, 900, 300);
    Move(lblFileTimeCaption, int(0.0617 * W), 90);
    Place(lblFileTime, LeftOf(lblFileTimeCaption) + WidthOf(lblFileTimeCaption), 90, 1600, 255);

    // Panel 1 takes six tenths of the bar, panel 2 the rest (less the bar's own margins).
    const int bar = qMax(0, width() - 24);
    StatusBar1->setPanelWidth(1, int(0.6 * bar));
    StatusBar1->setPanelWidth(2, bar - int(0.6 * bar));
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (Exiting || ExitApp())
        event->accept();
    else
        event->ignore();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // Every character typed into the group selector is discarded; the arrow keys still move
    // through its list.
    if (watched == cboGroupNumber && event->type() == QEvent::KeyPress &&
        !static_cast<QKeyEvent*>(event)->text().isEmpty())
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::IsModified() const {
    return windowTitle().endsWith('*');
}

void frmMain::SetModified() {
    if (!IsModified())
        setWindowTitle(windowTitle() + "*");
}

void frmMain::cmdChooseDir_Click() {
    const QString dir = ChooseDirectory(CMDialog1, Path);
    // A cancelled chooser keeps the directory shown.
    if (!dir.isEmpty())
        SetPath(dir);
    StatusBar1->setPanelText(1, Path);
}

void frmMain::cmdFavorites_Click() {
    const QString before = StatusBar1->panelText(1);
    frmFavorites favorites(StatusBar1, this);
    favorites.exec();
    if (StatusBar1->panelText(1) != before) {
        SetPath(StatusBar1->panelText(1));
        StatusBar1->setPanelText(1, Path);
    }
}

void frmMain::mnuViewShowPaths_Click() {
    const bool paths = lstGroup->isHidden();
    lstGroup->setVisible(paths);
    lstGroupNoPath->setVisible(!paths);
    mnuViewShowPaths->setChecked(paths);
}

void frmMain::mnuFilePreferences_Click() {
    Sequara::frmPrefs prefs(this);
    prefs.exec();
}

void frmMain::mnuContents_Click() {
    ShowHelp();
}

void frmMain::ShowHelp() {
    CMDialog1.HelpFile = HelpFilePath("SEQUARA.HLP");
    CMDialog1.HelpCommand = 3; // contents
    CMDialog1.ShowHelp();
}

void frmMain::mnuAbout_Click() {
    Sequara::frmAbout about(this);
    about.exec();
}
