#include "frmjinglox.h"

#include "appdir.h"
#include "events.h"
#include "frmlegal.h"
#include "global.h"
#include "joystick.h"
#include "mp3control.h"
#include "settings.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The form's outer size in twips counts a caption and borders, a menu bar and a status bar of
// fixed classic sizes around the central widget, so that the twip rules give the same client
// layout whatever the style's bars measure.
constexpr int kFrameWidthTwips = 120;
constexpr int kFrameHeightTwips = 405;
constexpr int kMenuTwips = 285;
constexpr int kStatusTwips = 285;
constexpr int kNonClientHeightTwips = kFrameHeightTwips + kMenuTwips + kStatusTwips;
constexpr int kMinFormWidth = 7260;
constexpr int kMinFormHeight = 6400;
// Margins and spacing of the status bar's layout around its two panels.
constexpr int kStatusBarSpacingPixels = 24;

// Window-level shortcuts must reach their menu items even when a list or the group selector has
// the focus (Ctrl+C is Clear Layout, not copy; Ctrl+A loads an AutoCart file, not select-all).
// The selector's typed characters are discarded.
class KeyGuard : public QObject {
public:
    KeyGuard(QObject* parent, QComboBox* groupSelector)
        : QObject(parent), selector_(groupSelector) {}
    QSet<QKeySequence> shortcuts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (shortcuts.contains(QKeySequence(ke->keyCombination())))
                return true; // not accepted: the shortcut map fires the menu item
        } else if (event->type() == QEvent::KeyPress &&
                   (watched == selector_ || watched == selector_->lineEdit())) {
            auto* ke = static_cast<QKeyEvent*>(event);
            const bool typed = !ke->text().isEmpty() && ke->text().at(0).isPrint();
            if (typed || ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete)
                return true;
        }
        return false;
    }

private:
    QComboBox* selector_;
};

QListWidget* makeList(QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

QLabel* makeLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Twips to a widget geometry inside its parent.
void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(TwipsToPixels(qRound(left)), TwipsToPixels(qRound(top)),
                   qMax(0, TwipsToPixels(qRound(width))), qMax(0, TwipsToPixels(qRound(height))));
}

int leftT(const QWidget* w) {
    return PixelsToTwips(w->x());
}
int topT(const QWidget* w) {
    return PixelsToTwips(w->y());
}
int widthT(const QWidget* w) {
    return PixelsToTwips(w->width());
}
int heightT(const QWidget* w) {
    return PixelsToTwips(w->height());
}

// The height of the bars around the central widget, in pixels.
int barsHeight(const frmJinglox* f) {
    int bars = 0;
    if (f->menuWidget() != nullptr)
        bars += f->menuWidget()->sizeHint().height();
    if (f->StatusBar1 != nullptr)
        bars += f->StatusBar1->sizeHint().height();
    return bars;
}

int formWidthTwips(const frmJinglox* f) {
    return PixelsToTwips(f->width()) + kFrameWidthTwips;
}

int formHeightTwips(const frmJinglox* f) {
    return PixelsToTwips(f->height() - barsHeight(f)) + kNonClientHeightTwips;
}

void setFormSizeTwips(frmJinglox* f, int widthTwips, int heightTwips) {
    f->resize(TwipsToPixels(widthTwips - kFrameWidthTwips),
              TwipsToPixels(heightTwips - kNonClientHeightTwips) + barsHeight(f));
}

} // namespace

frmJinglox::frmJinglox(QWidget* parent) : QMainWindow(parent), CMDialog1(this) {
    setWindowTitle("Jinglox");
    auto* c = new QWidget(this);
    setCentralWidget(c);
    // The twip layout is drawn for small dialog type; the countdowns have their own fonts.
    QFont small = c->font();
    small.setPointSizeF(qMin(small.pointSizeF(), 8.0));
    c->setFont(small);

    // ---- Lists: each full-path list with its name-only twin lying over it ----
    lstAutoCart = makeList(c);
    lstAutoCartNoPath = makeList(c);
    lstCart1 = makeList(c);
    lstCart1NoPath = makeList(c);
    lstCart2 = makeList(c);
    lstCart2NoPath = makeList(c);
    lstCart3 = makeList(c);
    lstCart3NoPath = makeList(c);

    lblAutoCart = makeLabel(c, "&Auto Cart:");
    lblCart1 = makeLabel(c, "Cart &1:");
    lblCart2 = makeLabel(c, "Cart &2:");
    lblCart3 = makeLabel(c, "Cart &3:");
    lblAutoCart->setTextFormat(Qt::AutoText);
    lblCart1->setTextFormat(Qt::AutoText);
    lblCart2->setTextFormat(Qt::AutoText);
    lblCart3->setTextFormat(Qt::AutoText);

    cboGroupNum = new QComboBox(c);
    cboGroupNum->setEditable(true);
    cboGroupNum->setInsertPolicy(QComboBox::NoInsert);
    cboGroupNum->lineEdit()->setReadOnly(true);
    cboGroupNum->setToolTip("Group");

    chkAutoSeq = new QCheckBox("Auto Seque&nce", c);
    lblFileName = makeLabel(c, QString());
    lblFileName->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    lblAutoCartTotal = makeLabel(c, QString());
    lblCart1Total = makeLabel(c, QString());
    lblCart2Total = makeLabel(c, QString());
    lblCart3Total = makeLabel(c, QString());
    for (QLabel* l : {lblAutoCartTotal, lblCart1Total, lblCart2Total, lblCart3Total})
        l->setAlignment(Qt::AlignCenter);

    lblTotal = makeLabel(c, "Total:");
    lblFile = makeLabel(c, "File:");
    lblTotalTime = makeLabel(c, QString());
    lblTimeRemain = makeLabel(c, QString());
    for (QLabel* l : {lblTotalTime, lblTimeRemain}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    {
        QPalette p = lblTotalTime->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::red);
        lblTotalTime->setPalette(p);
        lblTotalTime->setFont(QFont("Arial", 14, QFont::Bold));
        p = lblTimeRemain->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        lblTimeRemain->setPalette(p);
        lblTimeRemain->setFont(QFont("Sans Serif", 12, QFont::Bold));
    }

    scrlSoundFile = new QScrollBar(Qt::Horizontal, c);
    scrlSoundFile->setRange(0, 0);

    cmdPause = new QPushButton("Pa&use", c);
    cmdSkip = new QPushButton("S&kip", c);
    cmdStop = new QPushButton("&Stop", c);
    cmdAutoCartPlay = new QPushButton("Play", c);
    cmdCart1Play = new QPushButton("Play", c);
    cmdCart2Play = new QPushButton("Play", c);
    cmdCart3Play = new QPushButton("Play", c);
    cmdAutoCartEdit = new QPushButton("Edit", c);
    cmdCart1Edit = new QPushButton("Edit", c);
    cmdCart2Edit = new QPushButton("Edit", c);
    cmdCart3Edit = new QPushButton("Edit", c);

    StatusBar1 = new StatusBar(this);
    setStatusBar(StatusBar1);

    Wave1 = new WaveControl(this);
    MP3Player1 = new Mp3Control(this);
    Joystick1 = new Joystick(this);

    tmrCountDown = new QTimer(this);
    tmrCountDown->setInterval(250);
    tmrScrollDelay = new QTimer(this);
    tmrScrollDelay->setInterval(1000);
    tmrAutoResume = new QTimer(this);
    tmrAutoResume->setInterval(10000);
    tmrAutoSave = new QTimer(this);
    tmrAutoSave->setInterval(1000);
    tmrAutoSave->setSingleShot(true);

    // ---- Menus ----
    QMenuBar* mb = menuBar();
    auto item = [this](QMenu* menu, const QString& text, const QKeySequence& key) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // keeps the shortcut alive while the menu bar is hidden or closed
        return a;
    };
    QMenu* mFile = mb->addMenu("&File");
    mnuLoadLayout = item(mFile, "Load Layou&t", QKeySequence("Ctrl+L"));
    mnuSaveLayout = item(mFile, "&Save Layout", QKeySequence("Ctrl+S"));
    mnuClearLayout = item(mFile, "&Clear Layout", QKeySequence("Ctrl+C"));
    mFile->addSeparator();
    mnuLoadAutoCart = item(mFile, "&Load AutoCart File", QKeySequence("Ctrl+A"));
    mnuUnloadACRFile = item(mFile, "&Unload AutoCart File", QKeySequence("Ctrl+U"));
    mnuEditACRFile = item(mFile, "&Edit Current AutoCart File", QKeySequence("Ctrl+E"));
    mnuFileTotalACRTime = item(mFile, "&Total AutoCart Time", QKeySequence("Ctrl+T"));
    mFile->addSeparator();
    mnuFileExit = item(mFile, "E&xit", QKeySequence("Ctrl+X"));

    QMenu* mEdit = mb->addMenu("&Edit");
    mnuEditAutoCart = item(mEdit, "&AutoCart", QKeySequence("Ctrl+F5"));
    mnuEditCart1 = item(mEdit, "Cart &1", QKeySequence("Ctrl+F6"));
    mnuEditCart2 = item(mEdit, "Cart &2", QKeySequence("Ctrl+F7"));
    mnuEditCart3 = item(mEdit, "Cart &3", QKeySequence("Ctrl+F8"));

    QMenu* mPlay = mb->addMenu("&Play");
    mnuPlayAutoCart = item(mPlay, "&AutoCart", QKeySequence("F5"));
    mnuPlayCart1 = item(mPlay, "Cart &1", QKeySequence("F6"));
    mnuPlayCart2 = item(mPlay, "Cart &2", QKeySequence("F7"));
    mnuPlayCart3 = item(mPlay, "Cart &3", QKeySequence("F8"));
    mPlay->addSeparator();
    mnuPlayPause = item(mPlay, "Pa&use", QKeySequence("F9"));
    mnuPlaySkip = item(mPlay, "S&kip", QKeySequence("F11"));
    mnuPlayStop = item(mPlay, "&Stop", QKeySequence("F12"));

    QMenu* mView = mb->addMenu("&View");
    mnuViewLogs = item(mView, "&Logs", QKeySequence("Ctrl+G"));
    mnuViewShowPaths = item(mView, "Show &Paths", QKeySequence("Ctrl+W"));
    mnuViewShowPaths->setCheckable(true);

    QMenu* mOptions = mb->addMenu("&Options");
    mnuOptionsPreferences = item(mOptions, "&Preferences", QKeySequence("Ctrl+P"));
    mnuOptionsAutoRecover = item(mOptions, "&Autorecover Settings", QKeySequence("Ctrl+R"));

    QMenu* mHelp = mb->addMenu("&Help");
    mnuHelpContents = item(mHelp, "&Contents", QKeySequence());
    mnuHelpAbout = item(mHelp, "&About", QKeySequence());

    auto* guard = new KeyGuard(this, cboGroupNum);
    for (QAction* a : actions())
        if (!a->shortcut().isEmpty())
            guard->shortcuts.insert(a->shortcut());
    for (QWidget* w : c->findChildren<QWidget*>())
        w->installEventFilter(guard);

    // ---- Signals to handlers ----
    connect(mnuLoadLayout, &QAction::triggered, this, [this] { mnuLoadLayout_Click(); });
    connect(mnuSaveLayout, &QAction::triggered, this, [this] { mnuSaveLayout_Click(); });
    connect(mnuClearLayout, &QAction::triggered, this, [this] { mnuClearLayout_Click(); });
    connect(mnuLoadAutoCart, &QAction::triggered, this, [this] { mnuLoadAutoCart_Click(); });
    connect(mnuUnloadACRFile, &QAction::triggered, this, [this] { mnuUnloadACRFile_Click(); });
    connect(mnuEditACRFile, &QAction::triggered, this, [this] { mnuEditACRFile_Click(); });
    connect(mnuFileTotalACRTime, &QAction::triggered, this,
            [this] { mnuFileTotalACRTime_Click(); });
    connect(mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });
    connect(mnuEditAutoCart, &QAction::triggered, this, [this] { EditList(1); });
    connect(mnuEditCart1, &QAction::triggered, this, [this] { EditList(2); });
    connect(mnuEditCart2, &QAction::triggered, this, [this] { EditList(3); });
    connect(mnuEditCart3, &QAction::triggered, this, [this] { EditList(4); });
    connect(mnuPlayAutoCart, &QAction::triggered, this, [this] { cmdAutoCartPlay_Click(); });
    connect(mnuPlayCart1, &QAction::triggered, this, [this] { cmdCart1Play_Click(); });
    connect(mnuPlayCart2, &QAction::triggered, this, [this] { cmdCart2Play_Click(); });
    connect(mnuPlayCart3, &QAction::triggered, this, [this] { cmdCart3Play_Click(); });
    connect(mnuPlayPause, &QAction::triggered, this, [this] { cmdPause_Click(); });
    connect(mnuPlaySkip, &QAction::triggered, this, [this] { cmdSkip_Click(); });
    connect(mnuPlayStop, &QAction::triggered, this, [this] { cmdStop_Click(); });
    connect(mnuViewLogs, &QAction::triggered, this, [this] { mnuViewLogs_Click(); });
    connect(mnuViewShowPaths, &QAction::triggered, this, [this] {
        // The handler decides the tick from its state before the click.
        mnuViewShowPaths->setChecked(!mnuViewShowPaths->isChecked());
        mnuViewShowPaths_Click();
    });
    connect(mnuOptionsPreferences, &QAction::triggered, this,
            [this] { mnuOptionsPreferences_Click(); });
    connect(mnuOptionsAutoRecover, &QAction::triggered, this,
            [this] { mnuOptionsAutoRecover_Click(); });
    connect(mnuHelpContents, &QAction::triggered, this, [this] { mnuHelpContents_Click(); });
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });

    connect(cmdAutoCartPlay, &QPushButton::clicked, this, [this] { cmdAutoCartPlay_Click(); });
    connect(cmdCart1Play, &QPushButton::clicked, this, [this] { cmdCart1Play_Click(); });
    connect(cmdCart2Play, &QPushButton::clicked, this, [this] { cmdCart2Play_Click(); });
    connect(cmdCart3Play, &QPushButton::clicked, this, [this] { cmdCart3Play_Click(); });
    connect(cmdAutoCartEdit, &QPushButton::clicked, this, [this] { EditList(1); });
    connect(cmdCart1Edit, &QPushButton::clicked, this, [this] { EditList(2); });
    connect(cmdCart2Edit, &QPushButton::clicked, this, [this] { EditList(3); });
    connect(cmdCart3Edit, &QPushButton::clicked, this, [this] { EditList(4); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });
    connect(cmdSkip, &QPushButton::clicked, this, [this] { cmdSkip_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });

    // A list's Click follows every change of its selected entry, by the operator or by code.
    const QList<QPair<QListWidget*, QListWidget*>> pairs = {{lstAutoCart, lstAutoCartNoPath},
                                                            {lstCart1, lstCart1NoPath},
                                                            {lstCart2, lstCart2NoPath},
                                                            {lstCart3, lstCart3NoPath}};
    for (const auto& [full, twin] : pairs) {
        QListWidget* f = full;
        QListWidget* t = twin;
        connect(f, &QListWidget::currentRowChanged, this, [this, f] { List_Click(f); });
        connect(t, &QListWidget::currentRowChanged, this, [f, t] {
            if (f->currentRow() != t->currentRow())
                f->setCurrentRow(t->currentRow());
        });
        for (QListWidget* l : {f, t}) {
            connect(l, &QListWidget::itemDoubleClicked, this, [this, f] { List_DblClick(f); });
        }
    }

    connect(cboGroupNum, &QComboBox::activated, this, [this] { cboGroupNum_Click(); });
    connect(chkAutoSeq, &QCheckBox::clicked, this, [this] { chkAutoSeq_Click(); });
    connect(scrlSoundFile, &QScrollBar::valueChanged, this, [this] {
        if (scrlSoundFile->isSliderDown())
            scrlSoundFile_Scroll();
    });
    connect(tmrCountDown, &QTimer::timeout, this, [this] { tmrCountDown_Timer(); });
    connect(tmrScrollDelay, &QTimer::timeout, this, [this] { tmrScrollDelay_Timer(); });
    connect(tmrAutoResume, &QTimer::timeout, this, [this] { tmrAutoResume_Timer(); });
    connect(tmrAutoSave, &QTimer::timeout, this, [this] { tmrAutoSave_Timer(); });
    connect(Wave1, &WaveControl::WaveDone, this, [this] { Wave1_WaveDone(); });
    connect(Joystick1, &Joystick::ButtonDown, this,
            [this](int Button) { Joystick1_ButtonDown(Button); });

    ExitProgram = [] {
        // Every file the program writes is complete on disk when its write returns; only the
        // standard streams may hold text. No destructor, handler or waiting loop runs again.
        std::fflush(nullptr);
        std::_Exit(0);
    };

    // Design-time size and positions, then the resize rules.
    centralWidget()->setMinimumSize(TwipsToPixels(kMinFormWidth - kFrameWidthTwips),
                                    TwipsToPixels(kMinFormHeight - kNonClientHeightTwips));
    place(lblAutoCart, 120, 120, 900, 255);
    place(cboGroupNum, 1000, 60, 620, 315);
    place(chkAutoSeq, 2000, 90, 1600, 255);
    place(lblFileName, 120, 420, 3500, 255);
    place(lstAutoCart, 120, 720, 3500, 2600);
    place(lblCart1, 3900, 120, 1500, 255);
    place(lstCart1, 3900, 360, 3300, 700);
    place(cmdAutoCartEdit, 120, 3400, 855, 330);
    place(cmdAutoCartPlay, 2600, 3400, 855, 330);
    place(lblAutoCartTotal, 1100, 3500, 1300, 255);
    place(lblTotal, 120, 4000, 520, 255);
    place(lblTotalTime, 640, 3900, 1150, 450);
    place(lblFile, 1850, 4000, 450, 255);
    place(lblTimeRemain, 2300, 3900, 1150, 450);
    place(scrlSoundFile, 120, 4500, 3500, 255);
    for (QWidget* w : {static_cast<QWidget*>(cmdCart1Edit), static_cast<QWidget*>(cmdCart2Edit),
                       static_cast<QWidget*>(cmdCart3Edit), static_cast<QWidget*>(cmdCart1Play),
                       static_cast<QWidget*>(cmdCart2Play), static_cast<QWidget*>(cmdCart3Play),
                       static_cast<QWidget*>(cmdPause), static_cast<QWidget*>(cmdStop)})
        place(w, 0, 0, 855, 330);
    place(cmdSkip, 0, 0, 855, 330);
    for (QLabel* l : {lblCart1Total, lblCart2Total, lblCart3Total})
        place(l, 0, 0, 1000, 255);
    for (QLabel* l : {lblCart2, lblCart3})
        place(l, 0, 0, 1500, 255);
    ShowPaths("0");
    setFormSizeTwips(this, 7665, 5940);
    Form_Resize();
}

frmJinglox::~frmJinglox() = default;

void frmJinglox::Form_Load(bool showSplash) {
    // Failing steps are passed over; every setting has its default.
    CMDialog1.Flags = cdlOFNOverwritePrompt | cdlOFNHideReadOnly;
    CMDialog1.CancelError = true;

    AppDir = ::AppDir();
    IniFile = JoinPath(AppDir, "Jinglox.ini");

    if (showSplash) {
        frmLegal splash(this);
        splash.exec();
    }

    WaveDir = AppDir;
    Joystick1->setEnabled(true);
    Wave1->setWaveOption(false);
    setWindowTitle("Jinglox");
    StatusBar1->setPanelText(1, "Ready.");
    StatusBar1->setToolTip("Ready.");

    ResumeFile = JoinPath(AppDir, "~autores.ini");
    CMDialog1.HelpFile = JoinPath(AppDir, "Jinglox.hlp");

    LogDir = ReadINI(IniFile, "Logs", "Path", JoinPath(AppDir, "Logs"));
    LoggingOn = ReadINI(IniFile, "Options", "Logging", "0") == "1";

    if (ReadINI(IniFile, "Options", "RememberWaveDir", "0") == "1")
        WaveDir = ReadINI(IniFile, "Options", "WaveDir", AppDir);

    if (ReadINI(IniFile, "Options", "RememberSize", "0") == "1") {
        const int h = int(Val(ReadINI(IniFile, "Options", "Height", "5940")));
        setFormSizeTwips(this, formWidthTwips(this), h);
        const int w = int(Val(ReadINI(IniFile, "Options", "Width", "7665")));
        setFormSizeTwips(this, w, formHeightTwips(this));
        const int state = int(Val(ReadINI(IniFile, "Options", "WindowState", "0")));
        if (state == 1)
            setWindowState(Qt::WindowMinimized);
        else if (state == 2)
            setWindowState(Qt::WindowMaximized);
        else if (state == 0)
            setWindowState(Qt::WindowNoState);
    }

    ShowPaths(ReadINI(IniFile, "Options", "ShowPaths", "0"));
    chkAutoSeq->setChecked(ReadINI(IniFile, "Options", "AutoSequence", "") == "True");
    AutoSaveLayoutFile = JoinPath(AppDir, "~AUTOSAV.LYT");

    // The timer takes 0 to 65535 ms; 0 means it never fires, which a Qt timer cannot express, so
    // it gets an interval that never elapses in practice.
    const double interval = Val(ReadINI(IniFile, "AutoRecover", "Save Interval", "0")) * 1000;
    if (interval >= 0 && interval <= 65535)
        tmrAutoResume->setInterval(interval < 1 ? std::numeric_limits<int>::max() : int(interval));

    CenterForm(this);

    const QString mode = ReadINI(AutoSaveLayoutFile, "Header", "NormalShutDown", "False");
    if (mode == "True") {
        const QString autoexec = JoinPath(AppDir, "AUTOEXEC.LYT");
        if (FileExists(autoexec))
            LoadLayout(autoexec);
    } else if (mode == "False" && FileExists(AutoSaveLayoutFile)) {
        LoadLayout(AutoSaveLayoutFile);
        show();
        DoEvents();
        AutoResume();
        if (Exiting)
            return;
    }

    const QString titles[4] = {ReadINI(IniFile, "Titles", "Autocart", "&Auto Cart"),
                               ReadINI(IniFile, "Titles", "Cart 1", "Cart &1"),
                               ReadINI(IniFile, "Titles", "Cart 2", "Cart &2"),
                               ReadINI(IniFile, "Titles", "Cart 3", "Cart &3")};
    QAction* editItems[4] = {mnuEditAutoCart, mnuEditCart1, mnuEditCart2, mnuEditCart3};
    QAction* playItems[4] = {mnuPlayAutoCart, mnuPlayCart1, mnuPlayCart2, mnuPlayCart3};
    QLabel* labels[4] = {lblAutoCart, lblCart1, lblCart2, lblCart3};
    for (int i = 0; i < 4; ++i) {
        editItems[i]->setText(titles[i]);
        playItems[i]->setText(titles[i]);
        labels[i]->setText(titles[i] + ":");
    }

    ContinuousAutoSeq = false;
    if (ReadINI(IniFile, "Options", "Continuous AutoSequence", "0") == "1") {
        chkAutoSeq->setText("Auto Seque&nce - Loop");
        ContinuousAutoSeq = true;
        const int listRight = leftT(lstAutoCart) + widthT(lstAutoCart);
        place(chkAutoSeq, listRight - 1900, topT(chkAutoSeq), 2100, heightT(chkAutoSeq));
    }

    StartWithSelected = ReadINI(IniFile, "Options", "Start With Selected File", "0") == "1";

    SaveLayout(AutoSaveLayoutFile);
}

void frmJinglox::SaveAndExit() {
    if (Exiting)
        return;
    cmdStop_Click();

    // A change made within the last second is still waiting for its autosave.
    if (tmrAutoSave->isActive() && !AutoSaveLayoutFile.isEmpty()) {
        tmrAutoSave->stop();
        SaveLayout(AutoSaveLayoutFile);
    }
    if (!AutoSaveLayoutFile.isEmpty())
        WriteINI(AutoSaveLayoutFile, "Header", "NormalShutDown", "True");

    if (!IniFile.isEmpty()) {
        if (ReadINI(IniFile, "Options", "RememberSize", "0") == "1" && !isMinimized()) {
            WriteINI(IniFile, "Options", "Width", NumText(formWidthTwips(this)));
            WriteINI(IniFile, "Options", "Height", NumText(formHeightTwips(this)));
            WriteINI(IniFile, "Options", "WindowState", NumText(isMaximized() ? 2 : 0));
        }
        if (ReadINI(IniFile, "Options", "RememberWaveDir", "0") == "1")
            WriteINI(IniFile, "Options", "WaveDir", WaveDir);
        WriteINI(IniFile, "Options", "AutoSequence", chkAutoSeq->isChecked() ? "True" : "False");
    }

    Exiting = true;
    for (QTimer* t : {tmrCountDown, tmrScrollDelay, tmrAutoResume, tmrAutoSave})
        t->stop();
    if (ExitProgram)
        ExitProgram();
}

void frmJinglox::Form_Resize() {
    if (isMinimized())
        return;
    if (formHeightTwips(this) < kMinFormHeight || formWidthTwips(this) < kMinFormWidth)
        setFormSizeTwips(this, qMax(formWidthTwips(this), kMinFormWidth),
                         qMax(formHeightTwips(this), kMinFormHeight));
    const int H = qMax(formHeightTwips(this), kMinFormHeight);
    const int W = qMax(formWidthTwips(this), kMinFormWidth);

    // AutoCart column
    const double acLeft = leftT(lstAutoCart);
    const double acTop = topT(lstAutoCart);
    const double acWidth = 0.472 * W;
    const double acHeight = H - 2600 - acTop;
    place(lstAutoCart, acLeft, acTop, acWidth, acHeight);
    lstAutoCartNoPath->setGeometry(lstAutoCart->geometry());
    const double acRight = acLeft + acWidth;
    const double acBottom = acTop + acHeight;
    place(scrlSoundFile, leftT(scrlSoundFile), H - 1450, acWidth, heightT(scrlSoundFile));
    place(lblFileName, leftT(lblFileName), topT(lblFileName), acWidth, heightT(lblFileName));

    // Shares of the width the bar really has: panels as wide as the whole window would widen
    // the window in turn.
    const int barWidth = qMax(0, width() - kStatusBarSpacingPixels);
    StatusBar1->setPanelWidth(1, qRound(0.6 * barWidth));
    StatusBar1->setPanelWidth(2, barWidth - qRound(0.6 * barWidth));

    // Cart column
    const double cLeft = 0.517 * W;
    const double cWidth = 0.456 * W;
    const double cTop[3] = {double(topT(lstCart1)), 0.30 * H, 0.57 * H};
    const double cHeight = cTop[1] - 1185;
    QListWidget* carts[3] = {lstCart1, lstCart2, lstCart3};
    QListWidget* twins[3] = {lstCart1NoPath, lstCart2NoPath, lstCart3NoPath};
    QLabel* labels[3] = {lblCart1, lblCart2, lblCart3};
    QPushButton* edits[3] = {cmdCart1Edit, cmdCart2Edit, cmdCart3Edit};
    QPushButton* plays[3] = {cmdCart1Play, cmdCart2Play, cmdCart3Play};
    QLabel* totals[3] = {lblCart1Total, lblCart2Total, lblCart3Total};
    for (int i = 0; i < 3; ++i) {
        place(carts[i], cLeft, cTop[i], cWidth, cHeight);
        twins[i]->setGeometry(carts[i]->geometry());
        const double labelTop = i == 0 ? topT(labels[0]) : cTop[i] - 240;
        place(labels[i], cLeft, labelTop, widthT(labels[i]), heightT(labels[i]));
        const double buttonTop = cTop[i] + cHeight + 105;
        place(edits[i], cLeft + 240, buttonTop, widthT(edits[i]), heightT(edits[i]));
        place(plays[i], cLeft + cWidth - 1095, buttonTop, widthT(plays[i]), heightT(plays[i]));
        const double tw = widthT(totals[i]);
        place(totals[i], cLeft + (cWidth - tw) / 2, buttonTop, tw, heightT(totals[i]));
    }

    // Under the AutoCart list
    const double editTop = acBottom + 100;
    place(cmdAutoCartEdit, leftT(cmdAutoCartEdit), editTop, widthT(cmdAutoCartEdit),
          heightT(cmdAutoCartEdit));
    place(cmdAutoCartPlay, acRight - 975, editTop, widthT(cmdAutoCartPlay),
          heightT(cmdAutoCartPlay));
    const double tw = widthT(lblAutoCartTotal);
    place(lblAutoCartTotal, acLeft + (acWidth - tw) / 2, editTop + 100, tw,
          heightT(lblAutoCartTotal));
    for (QLabel* l : {lblTotalTime, lblTimeRemain})
        place(l, leftT(l), editTop + 500, widthT(l), heightT(l));
    for (QLabel* l : {lblTotal, lblFile})
        place(l, leftT(l), editTop + 600, widthT(l), heightT(l));

    // Transport under Cart 3
    const double transportTop = topT(cmdCart3Edit) + 550;
    place(cmdPause, leftT(cmdCart3Edit), transportTop, widthT(cmdPause), heightT(cmdPause));
    place(cmdSkip, leftT(lblCart3Total), transportTop, widthT(cmdSkip), heightT(cmdSkip));
    place(cmdStop, leftT(cmdCart3Play), transportTop, widthT(cmdStop), heightT(cmdStop));

    if (chkAutoSeq->text().contains("LOOP", Qt::CaseInsensitive))
        place(chkAutoSeq, acRight - 1900, topT(chkAutoSeq), 2100, heightT(chkAutoSeq));
    else
        place(chkAutoSeq, acRight - 1400, topT(chkAutoSeq), 1600, heightT(chkAutoSeq));
}

void frmJinglox::ShowPaths(const QString& flag) {
    const bool paths = flag == "1";
    for (QListWidget* l : {lstAutoCart, lstCart1, lstCart2, lstCart3})
        l->setVisible(paths);
    for (QListWidget* l : {lstAutoCartNoPath, lstCart1NoPath, lstCart2NoPath, lstCart3NoPath})
        l->setVisible(!paths);
    mnuViewShowPaths->setChecked(paths);
    // Access keys of the list titles lead to the visible list of each pair.
    lblAutoCart->setBuddy(paths ? lstAutoCart : lstAutoCartNoPath);
    lblCart1->setBuddy(paths ? lstCart1 : lstCart1NoPath);
    lblCart2->setBuddy(paths ? lstCart2 : lstCart2NoPath);
    lblCart3->setBuddy(paths ? lstCart3 : lstCart3NoPath);
}

QString frmJinglox::ListTitle(QLabel* label) const {
    return ReplaceText(ReplaceText(label->text(), "&", ""), ":", "");
}

void frmJinglox::mnuFileExit_Click() {
    SaveAndExit();
}

void frmJinglox::closeEvent(QCloseEvent* event) {
    event->ignore();
    SaveAndExit();
}

void frmJinglox::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}
