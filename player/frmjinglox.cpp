/*
 * Builds the player's main window in code and wires it up. The constructor makes the list pairs,
 * labels and buttons, then the deck and its helpers, then the menu items, and joins their signals
 * to the window's handlers. Operator input runs from a button, menu item or key to a handler,
 * while signals of the deck and the audio engine come back to handlers of the same window. The
 * order is binding: the key guard collects the shortcuts of items already made, the naming table
 * follows the pointers of finished objects, and the sizing comes last. The short methods at the
 * end switch the list pairs between paths and names and turn list numbers 1 to 4 into controls and
 * titles.
 */
#include "frmjinglox.h"

#include "analysiscache.h"
#include "analysisqueue.h"
#include "momentarymeter.h"
#include "silencealarm.h"

#include "audioengine.h"
#include "frmjinglox_twips.h"

#include "deck.h"
#include "frmmonitor.h"
#include "global.h"
#include "joystick.h"
#include "lengths.h"
#include "levelmeter.h"
#include "msgbox.h"
#include "nowplaying.h"
#include "statusbar.h"

#include <QAction>
#include <QCheckBox>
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
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Window-level shortcuts must reach their menu items even when a list or the group selector has
// the focus (Ctrl+C is Clear Layout, not copy; Ctrl+A loads an AutoCart file, not select-all).
// The selector's typed characters are discarded.
class KeyGuard : public QObject {
public:
    // The selector is borrowed, not owned. The guard does nothing until its creator fills the
    // shortcut set and installs it as event filter on the widgets it is to watch.
    KeyGuard(QObject* parent, QComboBox* groupSelector)
        : QObject(parent), selector_(groupSelector) {}
    // Holds single key combinations, because eventFilter looks up one pressed combination at a
    // time; a shortcut of several strokes would never match here.
    QSet<QKeySequence> shortcuts;

protected:
    // Qt offers a shortcut key to the focused widget first, as a ShortcutOverride event, and a
    // widget that accepts it receives an ordinary key press instead of the menu item firing.
    // Returning true for the window's own shortcuts keeps the widget from seeing that offer.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (shortcuts.contains(QKeySequence(ke->keyCombination())))
                return true; // not accepted: the shortcut map fires the menu item
        } else if (event->type() == QEvent::KeyPress &&
                   (watched == selector_ || watched == selector_->lineEdit())) {
            // A key press may arrive at the combo box or at the line edit inside it, so both are
            // checked; the lists keep their ordinary key presses.
            auto* ke = static_cast<QKeyEvent*>(event);
            // Arrow keys carry no text and Return carries a control character, so neither counts
            // as typed and both still reach the selector. A letter, a digit or a space is
            // printable and is dropped.
            const bool typed = !ke->text().isEmpty() && ke->text().at(0).isPrint();
            // Backspace and Delete are named separately because the text they carry is not
            // printable and the test above would let them through.
            if (typed || ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete)
                return true;
        }
        return false;
    }

private:
    // Must be editable before any key arrives, since its lineEdit() is compared with the watched
    // object.
    QComboBox* selector_;
};

// Single selection is relied on by the twin lists: their handler reads just the first selected
// entry and takes it for the whole selection.
QListWidget* makeList(QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

// The format is fixed to plain text because Qt otherwise guesses it from the content: a file
// called "<b>x</b>.wav" would be drawn as bold text instead of by its name.
QLabel* makeLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

using namespace twips;

// Controls get the window, its central widget or the status bar as parent, so Qt deletes them with
// it and the raw member pointers own nothing.
frmJinglox::frmJinglox(QWidget* parent) : QMainWindow(parent), CMDialog1(this) {
    setWindowTitle("Jinglox");
    auto* c = new QWidget(this);
    setCentralWidget(c);
    // The twip layout is drawn for small dialog type; the countdowns have their own fonts.
    QFont small = c->font();
    // Caps the size without ever raising it: a 10 point desktop font becomes 8, a 7 point one
    // stays 7. Child widgets inherit it unless they are given a font of their own.
    small.setPointSizeF(qMin(small.pointSizeF(), 8.0));
    c->setFont(small);

    // ---- Lists: each full-path list with its name-only twin lying over it ----
    lstAutoCart = makeList(c);
    // Made after its full-path list because Qt stacks later siblings on top; ShowPaths leaves one
    // list of each pair visible.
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

    cboGroupNum = new QComboBox(c);
    // An editable box can show text that is not one of its entries. It also has to come first,
    // since lineEdit() is null for a box that is not editable; NoInsert and the read-only field
    // then keep the operator from adding or altering groups.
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
        // A label does not paint its palette's Window colour by itself; without this the white
        // background set below would not appear.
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
    // An empty range gives the slider nowhere to go, so there is no position to seek to until a
    // range is set.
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
    lblAudioHealth = new QLabel(StatusBar1);
    lblAudioHealth->setStyleSheet("QLabel { color: white; background: #b00000; padding: 0 4px; }");
    // Hidden before it is added: addPermanentWidget shows a widget whose visibility has not been
    // set explicitly, and the red label would then stand there from the start. The same holds for
    // the log label below.
    lblAudioHealth->hide();
    StatusBar1->addPermanentWidget(lblAudioHealth);
    lblLogTrouble = new QLabel(StatusBar1);
    lblLogTrouble->setStyleSheet("QLabel { color: white; background: #b00000; padding: 0 4px; }");
    lblLogTrouble->setText("Log not written");
    lblLogTrouble->hide();
    StatusBar1->addPermanentWidget(lblLogTrouble);
    // Has to follow the status bar, where the level meter goes, and precede the naming table
    // below, which uses the meter and its timer.
    CreateSoundControls();

    deck = new Deck(this);
    Joystick1 = new Joystick(this);
    Stream = new StreamMetadata(this);
    NowPlaying = new NowPlayingWriter(this);
    connect(NowPlaying, &NowPlayingWriter::Failed, this,
            [this](const QString& error) { NowPlayingFailed(error); });
    // A successful write forgets the last failure, so that the same error counts as new if it
    // comes back later.
    connect(NowPlaying, &NowPlayingWriter::Written, this, [this] { NowPlayingError.clear(); });

    tmrAutoSave = new QTimer(this);
    tmrAutoSave->setInterval(1000);
    // Calling start() on a running timer begins its second anew, so several starts less than a
    // second apart end in one timeout, a second after the last of them.
    tmrAutoSave->setSingleShot(true);
    // How each file goes to air (loudness gain, cue points) and the time it plays for.
    deck->PlanFor = [this](const QString& path, const FileStamp& stamp) {
        return PlanFor(path, stamp);
    };
    // Starts from the same plan as the hook above, so the length the deck reckons with agrees with
    // the cue points the file is played with.
    deck->PlayingLengthMs = [this](const QString& path, const FileStamp& stamp, qint64 measuredMs) {
        return PlayedLengthMs(PlanFor(path, stamp), measuredMs);
    };

    // ---- Menus ----
    QMenuBar* mb = menuBar();
    // Makes one menu item and hands it back for its member. An empty key, as the two Help items
    // pass, leaves the item without a shortcut.
    auto item = [this](QMenu* menu, const QString& text, const QKeySequence& key) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // This also enters the item in the window's actions(), from which the guard's shortcut set
        // is built further down. Without it Ctrl+C in a focused list would go to the list.
        addAction(a); // keeps the shortcut alive while the menu bar is hidden or closed
        return a;
    };
    QMenu* mFile = mb->addMenu("&File");
    // "&Total AutoCart Time" holds T in this menu.
    mnuLoadLayout = item(mFile, "Load Lay&out", QKeySequence("Ctrl+L"));
    mnuSaveLayout = item(mFile, "&Save Layout", QKeySequence("Ctrl+S"));
    mnuClearLayout = item(mFile, "&Clear Layout", QKeySequence("Ctrl+C"));
    mFile->addSeparator();
    mnuLoadAutoCart = item(mFile, "&Load AutoCart File", QKeySequence("Ctrl+A"));
    mnuUnloadACRFile = item(mFile, "&Unload AutoCart File", QKeySequence("Ctrl+U"));
    mnuEditACRFile = item(mFile, "&Edit Current AutoCart File", QKeySequence("Ctrl+E"));
    mnuFileTotalACRTime = item(mFile, "&Total AutoCart Time", QKeySequence("Ctrl+T"));
    mFile->addSeparator();
    // The pair of keys set next replaces this one rather than adding to it, which is why Ctrl+X is
    // named again there.
    mnuFileExit = item(mFile, "E&xit", QKeySequence("Ctrl+X"));
    // Ctrl+Q is the desktop's quit key; it asks what Exit asks.
    mnuFileExit->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Ctrl+Q")});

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
    mnuViewMonitor = item(mView, "On-Air &Monitor", QKeySequence("Ctrl+M"));
    mnuViewMonitor->setCheckable(true);

    QMenu* mOptions = mb->addMenu("&Options");
    mnuOptionsPreferences = item(mOptions, "&Preferences", QKeySequence("Ctrl+P"));
    mnuOptionsAutoRecover = item(mOptions, "&Autorecover Settings", QKeySequence("Ctrl+R"));

    QMenu* mHelp = mb->addMenu("&Help");
    mnuHelpContents = item(mHelp, "&Contents", QKeySequence());
    mnuHelpAbout = item(mHelp, "&About", QKeySequence());

    // F1 anywhere in the window opens the help, as Help > Contents does.
    QAction* help = new QAction(this);
    // Help > Contents carries no key of its own: with F1 on two actions of one window Qt would
    // find the shortcut ambiguous and trigger neither.
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, [this] { mnuHelpContents_Click(); });

    // Must come after the last item and the F1 action, because the set is filled once from the
    // actions present now. Exit contributes both of its keys, since shortcuts() is read and not
    // just the first one.
    auto* guard = new KeyGuard(this, cboGroupNum);
    for (QAction* a : actions())
        for (const QKeySequence& key : a->shortcuts())
            guard->shortcuts.insert(key);
    // The search goes down through all levels, so it reaches the selector's inner line edit as
    // well. A control added to the central widget after this loop would not be guarded.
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
    // List numbers run one ahead of the cart numbers, as AutoCart is 1: Cart 1 is list 2 and Cart
    // 3 is list 4.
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
    // Qt flips a checkable item before it emits triggered. With paths hidden a click turns the
    // tick on, the first line turns it off again, and the handler then sees the state the operator
    // clicked on. setChecked does not emit triggered, so this cannot loop.
    connect(mnuViewShowPaths, &QAction::triggered, this, [this] {
        // The handler decides the tick from its state before the click.
        mnuViewShowPaths->setChecked(!mnuViewShowPaths->isChecked());
        mnuViewShowPaths_Click();
    });
    connect(mnuViewMonitor, &QAction::triggered, this, [this] {
        // The tick follows the monitor's visibility, not the click.
        mnuViewMonitor->setChecked(!mnuViewMonitor->isChecked());
        mnuViewMonitor_Click();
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

    // A list's Click follows every change of its selected entry, by the operator or by code,
    // and every click of the mouse, also on the entry already selected (panel 2 may show
    // another list's entry by then). Moving the current entry without selecting it, as giving
    // the list the focus does, is no click.
    const QList<QPair<QListWidget*, QListWidget*>> pairs = {{lstAutoCart, lstAutoCartNoPath},
                                                            {lstCart1, lstCart1NoPath},
                                                            {lstCart2, lstCart2NoPath},
                                                            {lstCart3, lstCart3NoPath}};
    for (const auto& [full, twin] : pairs) {
        // Plain copies for the lambdas: C++17 does not let a lambda capture a structured binding,
        // and the pointers must outlive this loop.
        QListWidget* f = full;
        QListWidget* t = twin;
        connect(f, &QListWidget::itemSelectionChanged, this, [this, f] { List_Click(f); });
        // A selection in the twin is passed to the full-path list, whose own signal then runs
        // List_Click, so both lists share one path. If row 2 is picked in the twin while the full
        // list stands at 0, setCurrentRow(2) follows; a cleared twin gives -1 and clears the full
        // list too.
        connect(t, &QListWidget::itemSelectionChanged, this, [f, t] {
            const QList<QListWidgetItem*> selected = t->selectedItems();
            const int row = selected.isEmpty() ? -1 : t->row(selected.first());
            // Does nothing when both lists already agree, which stops needless repeats. The
            // current row alone is not enough, as a row can be current without being selected;
            // item(row) is reached only if that row is the full list's current one, so the entry
            // exists.
            if (f->currentRow() != row || (row >= 0 && !f->item(row)->isSelected()))
                f->setCurrentRow(row);
        });
        // Both lists report under the full-path list, so the handlers need not know which one was
        // clicked. A mouse click on a new entry runs List_Click twice, once for the selection and
        // once for the click, so that handler has to bear repetition.
        for (QListWidget* l : {f, t}) {
            connect(l, &QListWidget::itemClicked, this, [this, f] { List_Click(f); });
            connect(l, &QListWidget::itemDoubleClicked, this, [this, f] { List_DblClick(f); });
        }
    }

    // activated comes from the operator's choice alone; code that changes the shown group does not
    // set off the handler.
    connect(cboGroupNum, &QComboBox::activated, this, [this] { cboGroupNum_Click(); });
    connect(chkAutoSeq, &QCheckBox::clicked, this, [this] { chkAutoSeq_Click(); });
    // toggled, unlike clicked above, also fires when code changes the tick, so the deck's setting
    // follows the box whoever changes it.
    connect(chkAutoSeq, &QCheckBox::toggled, deck, &Deck::SetAutoSequence);
    // The value also changes when code moves the bar. Only a slider held down by the operator
    // counts as a seek; otherwise each programmed move would be taken for one.
    connect(scrlSoundFile, &QScrollBar::valueChanged, this, [this] {
        if (scrlSoundFile->isSliderDown())
            scrlSoundFile_Scroll();
    });
    connect(tmrAutoSave, &QTimer::timeout, this, [this] { tmrAutoSave_Timer(); });
    connect(scrlSoundFile, &QScrollBar::sliderPressed, deck, &Deck::BeginSeekDrag);
    connect(deck, &Deck::StateChanged, this, [this](const DeckState& s) { Deck_StateChanged(s); });
    connect(deck, &Deck::NextGroupLoaded, this,
            [this](const NextGroup& group) { Deck_NextGroupLoaded(group); });
    AudioEngine& engine = AudioEngine::Instance();
    connect(&engine, &AudioEngine::OutputTrouble, this,
            [this](const QString& message) { AudioEngine_OutputTrouble(message); });
    connect(&engine, &AudioEngine::OutputRestored, this,
            [this](const QString& message) { AudioEngine_OutputRestored(message); });
    connect(&engine, &AudioEngine::HealthChanged, this, [this] { AudioEngine_HealthChanged(); });
    connect(Joystick1, &Joystick::ButtonDown, this,
            [this](int Button) { Joystick1_ButtonDown(Button); });

    // Held in a replaceable function. This default never returns, but a replacement may, and then
    // its caller goes on running.
    ExitProgram = [] {
        // Every file the program writes is complete on disk when its write returns; only the
        // standard streams may hold text. No destructor, handler or waiting loop runs again.
        std::fflush(nullptr);
        std::_Exit(0);
    };

    // Each control, menu item and timer answers to its member's name, so that tests and
    // accessibility tools find it.
    const std::pair<QObject*, const char*> named[] = {
        {chkAutoSeq, "chkAutoSeq"},
        {lstAutoCart, "lstAutoCart"},
        {lstAutoCartNoPath, "lstAutoCartNoPath"},
        {lstCart1, "lstCart1"},
        {lstCart1NoPath, "lstCart1NoPath"},
        {lstCart2, "lstCart2"},
        {lstCart2NoPath, "lstCart2NoPath"},
        {lstCart3, "lstCart3"},
        {lstCart3NoPath, "lstCart3NoPath"},
        {cboGroupNum, "cboGroupNum"},
        {lblAutoCart, "lblAutoCart"},
        {lblCart1, "lblCart1"},
        {lblCart2, "lblCart2"},
        {lblCart3, "lblCart3"},
        {lblFileName, "lblFileName"},
        {lblAutoCartTotal, "lblAutoCartTotal"},
        {lblCart1Total, "lblCart1Total"},
        {lblCart2Total, "lblCart2Total"},
        {lblCart3Total, "lblCart3Total"},
        {lblTotalTime, "lblTotalTime"},
        {lblTimeRemain, "lblTimeRemain"},
        {lblTotal, "lblTotal"},
        {lblFile, "lblFile"},
        {scrlSoundFile, "scrlSoundFile"},
        {cmdPause, "cmdPause"},
        {cmdSkip, "cmdSkip"},
        {cmdStop, "cmdStop"},
        {cmdAutoCartPlay, "cmdAutoCartPlay"},
        {cmdCart1Play, "cmdCart1Play"},
        {cmdCart2Play, "cmdCart2Play"},
        {cmdCart3Play, "cmdCart3Play"},
        {cmdAutoCartEdit, "cmdAutoCartEdit"},
        {cmdCart1Edit, "cmdCart1Edit"},
        {cmdCart2Edit, "cmdCart2Edit"},
        {cmdCart3Edit, "cmdCart3Edit"},
        {StatusBar1, "StatusBar1"},
        {Joystick1, "Joystick1"},
        {tmrAutoSave, "tmrAutoSave"},
        {deck, "deck"},
        {mnuLoadLayout, "mnuLoadLayout"},
        {mnuSaveLayout, "mnuSaveLayout"},
        {mnuClearLayout, "mnuClearLayout"},
        {mnuLoadAutoCart, "mnuLoadAutoCart"},
        {mnuUnloadACRFile, "mnuUnloadACRFile"},
        {mnuEditACRFile, "mnuEditACRFile"},
        {mnuFileTotalACRTime, "mnuFileTotalACRTime"},
        {mnuFileExit, "mnuFileExit"},
        {mnuEditAutoCart, "mnuEditAutoCart"},
        {mnuEditCart1, "mnuEditCart1"},
        {mnuEditCart2, "mnuEditCart2"},
        {mnuEditCart3, "mnuEditCart3"},
        {mnuPlayAutoCart, "mnuPlayAutoCart"},
        {mnuPlayCart1, "mnuPlayCart1"},
        {mnuPlayCart2, "mnuPlayCart2"},
        {mnuPlayCart3, "mnuPlayCart3"},
        {mnuPlayPause, "mnuPlayPause"},
        {mnuPlaySkip, "mnuPlaySkip"},
        {mnuPlayStop, "mnuPlayStop"},
        {mnuViewLogs, "mnuViewLogs"},
        {mnuViewShowPaths, "mnuViewShowPaths"},
        {mnuViewMonitor, "mnuViewMonitor"},
        {mnuOptionsPreferences, "mnuOptionsPreferences"},
        {mnuOptionsAutoRecover, "mnuOptionsAutoRecover"},
        {mnuHelpContents, "mnuHelpContents"},
        {mnuHelpAbout, "mnuHelpAbout"},
        {lblAudioHealth, "lblAudioHealth"},
        {lblLogTrouble, "lblLogTrouble"},
        {Stream, "Stream"},
        {NowPlaying, "NowPlaying"},
        {tmrLevels, "tmrLevels"},
        {mtrProgramme, "mtrProgramme"}};
    // Each pointer is used without a null check, so whatever is listed must have been made by now.
    // The monitor is not listed because it does not exist until it is first opened.
    for (const auto& [object, name] : named)
        object->setObjectName(QLatin1String(name));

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
    // Only the size counts here; the shared position 0, 0 is left for the resize rules to replace.
    // With 15 twips to a pixel, as at 96 dpi, 855 by 330 comes to 57 by 22 pixels.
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
    // Starts with names only. Until this call both lists of each pair count as visible and the
    // list titles have no access key target.
    ShowPaths("0");
    setFormSizeTwips(this, 7665, 5940);
    // Called directly because Qt holds back the resize event of a window that is not yet shown,
    // and the controls would keep their provisional places until then.
    Form_Resize();
    // A warning on air is shown without holding up the run or the chain.
    SetMsgBoxOnAir([this] { return IsOnAir(); });
}

frmJinglox::~frmJinglox() {
    // The stored function captures this window; left in place, a message box shown later would
    // call into a destroyed object.
    SetMsgBoxOnAir({});
    // The monitor goes first, while the window it reports to is whole.
    if (Monitor) {
        // Cuts the monitor's signals to this window before deleting it, so that nothing it emits
        // while closing down runs a handler here.
        Monitor->disconnect(this);
        delete Monitor;
    }
}

// Exactly "1" shows full paths; any other text, the empty one included, shows names only. Safe to
// call repeatedly, since it sets every list, the tick and the title targets outright rather than
// flipping them.
void frmJinglox::ShowPaths(const QString& flag) {
    const bool paths = flag == "1";
    for (QListWidget* l : {lstAutoCart, lstCart1, lstCart2, lstCart3})
        l->setVisible(paths);
    for (QListWidget* l : {lstAutoCartNoPath, lstCart1NoPath, lstCart2NoPath, lstCart3NoPath})
        l->setVisible(!paths);
    // Setting the tick from code does not emit triggered, so the menu handler is not run again
    // from here.
    mnuViewShowPaths->setChecked(paths);
    // Access keys of the list titles lead to the visible list of each pair.
    lblAutoCart->setBuddy(paths ? lstAutoCart : lstAutoCartNoPath);
    lblCart1->setBuddy(paths ? lstCart1 : lstCart1NoPath);
    lblCart2->setBuddy(paths ? lstCart2 : lstCart2NoPath);
    lblCart3->setBuddy(paths ? lstCart3 : lstCart3NoPath);
}

QString frmJinglox::ListTitle(QLabel* label) const {
    return ListTitleText(label->text());
}

// Turns "Cart &1:" into "Cart 1". It takes text rather than a label, so a title kept apart from
// its label can be cleaned in the same way.
QString frmJinglox::ListTitleText(const QString& labelText) {
    return ReplaceText(ReplaceText(labelText, "&", ""), ":", "");
}

// Numbers outside 1 to 4 are clamped: 0 gives the AutoCart controls and 9 those of Cart 3. After
// the clamp the default case stands for 1 alone.
frmJinglox::RunControls frmJinglox::ControlsOfList(int list) const {
    switch (qBound(1, list, 4)) {
    case 2:
        return ListControls("cart1");
    case 3:
        return ListControls("cart2");
    case 4:
        return ListControls("cart3");
    default:
        return ListControls("autocart");
    }
}

AnalysisQueue* frmJinglox::SoundAnalysis() {
    AnalyseEntries({}); // made when first asked for
    // The window keeps ownership; callers borrow the pointer and must not delete it or use it
    // after the window is gone.
    return SoundQueue.get();
}

// Reads the tick, which ShowPaths keeps in step with the lists. A list's isVisible() would not do,
// as it is also false while the window itself is hidden.
bool frmJinglox::PathsShown() const {
    return mnuViewShowPaths->isChecked();
}

// The label gets a colon and the menu items do not. For list 3 and the title "Jingles &2" the
// index is 2, the label reads "Jingles &2:" and Cart 2's Edit and Play items read "Jingles &2". An
// "&" in the title sets the access key; a title without one leaves them with none.
void frmJinglox::SetListTitle(int list, const QString& title) {
    QAction* editItems[4] = {mnuEditAutoCart, mnuEditCart1, mnuEditCart2, mnuEditCart3};
    QAction* playItems[4] = {mnuPlayAutoCart, mnuPlayCart1, mnuPlayCart2, mnuPlayCart3};
    // The same clamp as in ControlsOfList, so a number out of range still changes the label and
    // the menu items of one and the same list. Both arrays must stay in list order for this.
    const int i = qBound(1, list, 4) - 1;
    ControlsOfList(list).title->setText(title + ":");
    editItems[i]->setText(title);
    playItems[i]->setText(title);
}
