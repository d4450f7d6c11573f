#pragma once
// The player's main window. It renders the state of the deck (what goes to air) and forwards the
// operator's commands to it; the class is spread over several files by concern:
//   frmjinglox.cpp            construction: controls, menus, shortcuts, signals
//   frmjinglox_startup.cpp    start-up and SaveAndExit
//   frmjinglox_resize.cpp     the resize rules (twip helpers in frmjinglox_twips.h)
//   frmjinglox_autocart.cpp   loading AutoCart files, LoadNextGroup, the group selector
//   frmjinglox_layout.cpp     layout files and the autosave
//   frmjinglox_lists.cpp      list pairs: clicks, removal, Show Paths
//   frmjinglox_run.cpp        what the window shows of the deck's state, and the commands of
//                             the runs (Play, the carts, Pause, Skip, Stop, seek) it forwards
//                             to the deck (deck/: runs, chain, transport, status, logs)
//   frmjinglox_joystick.cpp   console buttons
//   frmjinglox_resume.cpp     playback status saves and AutoResume
//   frmjinglox_logs.cpp       View Logs (the log writers are in playlog.cpp)
//   frmjinglox_dialogs.cpp    list editor, preferences, AutoRecover settings, help, editor
//   frmjinglox_audio.cpp      audio outputs: their devices, and what the operator is told
//   frmjinglox_onair.cpp      what is on air: the on-air monitor, the now-playing files, the
//                             stream title
//   frmjinglox_sound.cpp      loudness, cue points and the silence alarm
#include "analysiscache.h"
#include "commondialog.h"
#include "deckstate.h"
#include "nowplaying.h"
#include "onair.h"
#include "playplan.h"
#include "soundsettings.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class Deck;
struct NextGroup;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;
class StatusBar;
class WaveControl;
class Mp3Control;
class Joystick;
class frmMonitor;
class StreamMetadata;
class NowPlayingWriter;
class AnalysisCache;
class AnalysisQueue;
class LevelMeter;
class MomentaryMeter;
class SilenceAlarm;

class frmJinglox : public QMainWindow {
    Q_OBJECT
public:
    explicit frmJinglox(QWidget* parent = nullptr);
    ~frmJinglox() override;

    // How SaveAndExit ends the program. Tests replace it to keep their process.
    std::function<void()> ExitProgram;
    // Set once SaveAndExit has run; no run, chain or save starts after it (main.cpp).
    bool Exiting = false;

    // ---- The operator's commands, and those of the command line ------------------------------
    // The start-up sequence; showSplash false skips the one-second splash (tests).
    void Form_Load(bool showSplash = true);
    void SaveAndExit();
    // SaveAndExit for a termination signal: nobody may be there to answer a box, so what one
    // would say goes to ERROR.LOG and stderr, and the program ends within two seconds whatever
    // the disk does.
    void ExitOnSignal();
    void mnuFileExit_Click();

    // AutoCart loading and groups (frmjinglox_autocart.cpp)
    void mnuLoadAutoCart_Click();
    // Loads an AutoCart file chosen by the operator and shows its next group.
    void LoadAutoCart(const QString& path);
    // Loads the group after the one shown. showOnly: the operator picked or loaded it; it is
    // shown and never asks for a run, whatever AutoSequence says, and on air it is read by the
    // deck and shown when it arrives. (The chain of AutoCart runs reads its groups in the deck,
    // and the window shows them: Deck_NextGroupLoaded.)
    void LoadNextGroup(bool showOnly = false);
    void mnuUnloadACRFile_Click();
    void mnuFileTotalACRTime_Click();

    // A file named on the command line (frmjinglox_open.cpp): a layout (.lyt) is loaded,
    // anything else is taken as an AutoCart file; refused while a list it would replace is
    // playing (a resumed run goes on).
    void OpenFile(const QString& path);

    // Layouts (frmjinglox_layout.cpp)
    void LoadLayout(const QString& path);
    void SaveLayout(const QString& path);
    void mnuLoadLayout_Click();
    void mnuSaveLayout_Click();
    void mnuClearLayout_Click();
    void mnuViewShowPaths_Click(); // frmjinglox_lists.cpp

    // The runs, forwarded to the deck (frmjinglox_run.cpp). One run of the AutoCart list,
    // followed by the runs the loaded groups ask for. Both return once the run has started; it
    // goes on by the engine's events.
    void Button1();
    void cmdAutoCartPlay_Click(); // the Play command (F5)
    void PlayCart1();
    void PlayCart2();
    void PlayCart3();
    void cmdCart1Play_Click();
    void cmdCart2Play_Click();
    void cmdCart3Play_Click();
    void cmdPause_Click();
    void cmdSkip_Click();
    void cmdStop_Click();
    // A run or a chain of runs is under way (also between two runs of a chain).
    bool IsOnAir() const;
    // What is on air now, with the countdowns (frmjinglox_onair.cpp).
    OnAir OnAirNow() const;

    void Joystick1_ButtonDown(int Button); // console buttons (frmjinglox_joystick.cpp)
    void AutoResume();                     // frmjinglox_resume.cpp

    // Dialogs and outside programs (frmjinglox_dialogs.cpp)
    void EditList(int listNum); // the four Edit buttons and Edit menu items
    void mnuOptionsPreferences_Click();
    void mnuOptionsAutoRecover_Click();
    void mnuViewLogs_Click(); // frmjinglox_logs.cpp
    void mnuEditACRFile_Click();
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();
    void mnuViewMonitor_Click(); // frmjinglox_onair.cpp

    // ---- For the dialogs the window opens (frmAdd, frmPrefs) ---------------------------------
    // The controls of a list; list is 1 for AutoCart, 2..4 for Cart 1..3, as EditList takes it.
    struct RunControls {
        QListWidget* list = nullptr;
        QListWidget* twin = nullptr; // the name-only list lying over it
        QPushButton* edit = nullptr;
        QLabel* title = nullptr;
    };
    RunControls ControlsOfList(int list) const;
    // The list the list editor edits (1 AutoCart, 2..4 Cart 1..3): frmAdd.
    int EditedList() const { return EditListNum; }
    // Full paths shown in the lists rather than names only: frmAdd shows its lists alike.
    bool PathsShown() const;
    // The folder the list editor browses: frmAdd opens it and keeps where the operator went.
    QString WaveDir;
    // The settings file: frmPrefs.
    const QString& SettingsFile() const { return IniFile; }
    // The deck, for frmPrefs to put the options it changes in force.
    Deck& PlayoutDeck() const { return *deck; }
    // The on-air monitor (null until first opened), for frmPrefs's warning time.
    frmMonitor* OnAirMonitor() const { return Monitor; }
    // The background measurer of the files, for frmAdd to show a figure once it is ready.
    AnalysisQueue* SoundAnalysis();
    // A list's title as frmPrefs sets it (list 1 AutoCart, 2..4 Cart 1..3): its label, and its
    // Edit and Play menu items.
    void SetListTitle(int list, const QString& title);
    QCheckBox* chkAutoSeq = nullptr;     // frmPrefs captions it for Continuous AutoSequence
    void ShowPaths(const QString& flag); // frmPrefs
    void Form_Resize();                  // frmPrefs, after the AutoSequence caption changed
    void RequestAutoSave();              // frmAdd, after its list is taken
    // Reads [Sound]; in force from the next file that starts (frmPrefs).
    void ApplySoundSettings();
    // What the list editor shows of path: its loudness and the gain it will get on the
    // programme or the carts output; "analysing" while it is measured (frmAdd).
    QString LoudnessTextFor(const QString& path, bool carts);
    // The silence the cue points take off the files of a list, and the overlaps of its segues,
    // in ms (0 for files not measured yet, and with cue points and segue off). frmAdd.
    qint64 CueTrimMs(const QStringList& paths);
    // The same with the files' stamps taken elsewhere (on the deck's worker): nothing is asked
    // of the disk here.
    qint64 CueTrimMs(const QStringList& paths, const QList<FileStamp>& stamps);
    // The time entries take on air: their lengths less what cue points trim from them (frmAdd).
    qint64 OnAirTotalMs(const QStringList& paths);

signals:
    // Raised by OnAirChanged.
    void onAirChanged();

protected:
    void closeEvent(QCloseEvent* event) override; // QueryUnload: cancel, then SaveAndExit
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- Run-time state of the window -------------------------------------------------------
    QString AppDir;
    QString LogDir;
    QString AutoSaveLayoutFile;
    int CurrentGroup = 0;
    bool AutoCartLoaded = false;
    QString AutoCartFile;
    qint64 AutoCartFileSize = 0;

    // ---- Player-wide settings and list totals ------------------------------------------------
    QString IniFile;
    // List totals in ms, wide enough for any sum of lengths a damaged header can claim.
    qint64 AutoCartTotal = 0;
    qint64 Cart1Total = 0;
    qint64 Cart2Total = 0;
    qint64 Cart3Total = 0;
    int EditListNum = 0; // 1 AutoCart, 2..4 Cart 1..3

    // ---- Controls (each has its member's name as its objectName) ----------------------------
    QListWidget* lstAutoCart = nullptr;
    QListWidget* lstAutoCartNoPath = nullptr;
    QListWidget* lstCart1 = nullptr;
    QListWidget* lstCart1NoPath = nullptr;
    QListWidget* lstCart2 = nullptr;
    QListWidget* lstCart2NoPath = nullptr;
    QListWidget* lstCart3 = nullptr;
    QListWidget* lstCart3NoPath = nullptr;
    QComboBox* cboGroupNum = nullptr;
    QLabel* lblAutoCart = nullptr; // list titles ("&Auto Cart:", ...)
    QLabel* lblCart1 = nullptr;
    QLabel* lblCart2 = nullptr;
    QLabel* lblCart3 = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblAutoCartTotal = nullptr;
    QLabel* lblCart1Total = nullptr;
    QLabel* lblCart2Total = nullptr;
    QLabel* lblCart3Total = nullptr;
    QLabel* lblTotalTime = nullptr;  // time left in the list
    QLabel* lblTimeRemain = nullptr; // time left in the file
    QLabel* lblTotal = nullptr;      // "Total:"
    QLabel* lblFile = nullptr;       // "File:"
    QScrollBar* scrlSoundFile = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdSkip = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdAutoCartPlay = nullptr;
    QPushButton* cmdCart1Play = nullptr;
    QPushButton* cmdCart2Play = nullptr;
    QPushButton* cmdCart3Play = nullptr;
    QPushButton* cmdAutoCartEdit = nullptr;
    QPushButton* cmdCart1Edit = nullptr;
    QPushButton* cmdCart2Edit = nullptr;
    QPushButton* cmdCart3Edit = nullptr;
    StatusBar* StatusBar1 = nullptr;
    Joystick* Joystick1 = nullptr;
    CommonDialog CMDialog1;
    QTimer* tmrAutoSave = nullptr;
    // What goes to air: the runs, the chain, the transport, the status saves, the day log. The
    // window renders its state and forwards commands to it.
    Deck* deck = nullptr;

    // Menu items
    QAction* mnuLoadLayout = nullptr;
    QAction* mnuSaveLayout = nullptr;
    QAction* mnuClearLayout = nullptr;
    QAction* mnuLoadAutoCart = nullptr;
    QAction* mnuUnloadACRFile = nullptr;
    QAction* mnuEditACRFile = nullptr;
    QAction* mnuFileTotalACRTime = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuEditAutoCart = nullptr;
    QAction* mnuEditCart1 = nullptr;
    QAction* mnuEditCart2 = nullptr;
    QAction* mnuEditCart3 = nullptr;
    QAction* mnuPlayAutoCart = nullptr;
    QAction* mnuPlayCart1 = nullptr;
    QAction* mnuPlayCart2 = nullptr;
    QAction* mnuPlayCart3 = nullptr;
    QAction* mnuPlayPause = nullptr;
    QAction* mnuPlaySkip = nullptr;
    QAction* mnuPlayStop = nullptr;
    QAction* mnuViewLogs = nullptr;
    QAction* mnuViewShowPaths = nullptr;
    QAction* mnuViewMonitor = nullptr;
    QAction* mnuOptionsPreferences = nullptr;
    QAction* mnuOptionsAutoRecover = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpAbout = nullptr;

    // ---- Window (frmjinglox.cpp, frmjinglox_resize.cpp) --------------------------------------
    // Places the group selector after the AutoCart list's title (frmjinglox_resize.cpp).
    void PlaceGroupSelector();
    // Title of a list label without "&" and ":".
    QString ListTitle(QLabel* label) const;
    static QString ListTitleText(const QString& labelText);

    // ---- AutoCart loading and groups (frmjinglox_autocart.cpp) ------------------------------
    void Deck_NextGroupLoaded(const NextGroup& group);
    // Shows a group read from the AutoCart file in the AutoCart list, with its total (measured
    // here, or on the deck's worker), and tells the operator why a read failed.
    void ShowGroup(const NextGroup& group, bool totalOnWorker);
    int GetHighestGroupNum();
    void RefreshGroupCbo();
    // Groups 1..n in the selector, the current group shown.
    void FillGroupCbo(int n);
    // Shows text in the group selector and makes the entry of that text its current one, so that
    // the arrow keys step from the group shown.
    void SetGroupText(const QString& text);
    void cboGroupNum_Click();
    void chkAutoSeq_Click();
    void UnloadAutoCart();
    void ClearAll();

    // ---- Layouts (frmjinglox_layout.cpp) ----------------------------------------------------
    void tmrAutoSave_Timer();

    // ---- List pairs (frmjinglox_lists.cpp) --------------------------------------------------
    void List_Click(QListWidget* fullPathList);
    void List_DblClick(QListWidget* fullPathList);
    // What belongs to a full-path list: its twin, its run's name, its total and total label.
    struct ListPair {
        QListWidget* twin;
        const char* playingName;
        qint64* total;
        QLabel* totalLabel;
    };
    ListPair PairOf(QListWidget* full);

    // ---- Runs (frmjinglox_run.cpp) ----------------------------------------------------------
    void scrlSoundFile_Scroll();
    // Called whenever a file starts, is paused or resumed, or a run stops or ends. The monitor,
    // the now-playing files and the stream title are brought up to date (frmjinglox_onair.cpp).
    void OnAirChanged();

    // ---- Recovery (frmjinglox_resume.cpp) ---------------------------------------------------
    void tmrAutoResume_Timer(); // a playback status save

    // ---- Audio outputs (frmjinglox_audio.cpp) -----------------------------------------------
    // Reads the [Audio] devices and points the engine's record beside the logs.
    void ApplyAudioSettings();
    void AudioEngine_OutputTrouble(const QString& message);
    void AudioEngine_OutputRestored(const QString& message);
    void AudioEngine_HealthChanged();
    // Troubles already told (the engine's queued report may follow the window's own question);
    // emptied when an output plays again, so that a new loss is told again.
    QStringList AudioTroubleTold;
    QLabel* lblAudioHealth = nullptr; // in the status bar while an output is in trouble
    QLabel* lblLogTrouble = nullptr;  // ... while a day log or ERROR.LOG line is not written

    // ---- On air (frmjinglox_onair.cpp) ------------------------------------------------------
    // A run has started path (of lengthMs) from the selected entry of the playing list.
    void OnAirFileStarted(const QString& path, int lengthMs);
    // The monitor, made when first opened.
    frmMonitor* EnsureMonitor();
    // The monitor's place from a layout's [Monitor] section (value gives its keys); false when
    // the layout has none.
    bool PlaceMonitor(const std::function<QString(const QString& key)>& value);
    // The [Monitor] section of a layout: empty when the monitor was never opened.
    QByteArray MonitorLayoutSection() const;
    // The writer could not write the now-playing files.
    void NowPlayingFailed(const QString& error);
    // The settings of the now-playing outputs, read again when the settings file changed.
    const NowPlayingSettings& NowPlayingSettingsNow();
    frmMonitor* Monitor = nullptr;          // made when first opened
    StreamMetadata* Stream = nullptr;       // sends the stream title on each file start
    NowPlayingWriter* NowPlaying = nullptr; // writes the now-playing files
    OnAir OnAirFile;                        // the file on air, as it started
    bool StreamTitlePending = false;        // its title is still to go to the stream
    QByteArray NowPlayingWritten;           // the now-playing document last handed to the writer
    QString NowPlayingError; // the last failure of the now-playing files, logged once

    // ---- Sound (frmjinglox_sound.cpp) -------------------------------------------------------
    // The level meter and its timer, made with the window.
    void CreateSoundControls();
    // Has every entry of the list measured in the background, so that its figures are ready
    // before it plays; soon puts them ahead of the files already waiting.
    void AnalyseEntries(const QStringList& paths, bool soon = false);
    // How path goes to air now: its gain and cue points when it has been analysed (it is asked
    // for when not), else as it is.
    PlayPlan PlanFor(const QString& path);
    // The same for the version of the file stamp names: nothing is asked of the disk (the deck
    // takes stamps on its worker, where a slow share holds no window).
    PlayPlan PlanFor(const QString& path, const FileStamp& stamp);
    // The time path plays for: its length between its cue points where they are known.
    qint64 PlayingLengthMs(const QString& path);
    // Where the file of the run ends, in ms into it (its cue out); negative: at its end.
    int PlayingEndMs() const;
    // Reads the programme output's level every tick: the meters and the silence alarm.
    void tmrLevels_Timer();
    // The silence alarm has been raised (on) or cleared.
    void DeadAirChanged(bool on);
    SoundSettings Sound;
    QTimer* tmrLevels = nullptr;
    LevelMeter* mtrProgramme = nullptr; // in the status bar
    std::unique_ptr<SilenceAlarm> DeadAir;
    std::unique_ptr<MomentaryMeter> ProgrammeLoudness;
    double ProgrammePeakDbfs = -INFINITY;
    std::unique_ptr<AnalysisCache> SoundCache;
    std::unique_ptr<AnalysisQueue> SoundQueue; // after the cache: it goes first

    // ---- What the window shows of the deck (frmjinglox_run.cpp) -----------------------------
    void ShowStatus(const QString& text);
    void Deck_StateChanged(const DeckState& state);
    QString RenderedStatus; // the deck's status text last shown
    void PlayCart(int cart);
    // An exit asked for by the operator while on air: true when it may go on (frmjinglox_startup).
    bool ConfirmExitOnAir();
    // The list pair, edit button and title of a list ("autocart", "cart1".."cart3").
    RunControls ListControls(const QString& list) const;

    // What the window last rendered of the deck's state.
    QString shownList_;       // the list the deck's selection refers to
    int shownRow_ = -1;       // ... and its row selected by the run
    QString shownOver_;       // the cart shown as playing over the AutoCart run
    int shownOverRow_ = -1;   // ... and its row selected by that cart's run
    QString overTitle_;       // ... and its title label's text before the countdown was added
    QString shownPlaying_;    // the list shown as playing (its controls disabled)
    quint64 shownStarts_ = 0; // files started, as last shown
    DeckState shownOnAir_;    // the state last told to the on-air outputs, without countdowns
    // Takes the tags the deck has read into the file on air.
    void TakeOnAirNames(const DeckState& s);
    // The now-playing settings as last read, and the settings file's time and size then.
    NowPlayingSettings nowPlaying_;
    QDateTime nowPlayingIniTime_;
    qint64 nowPlayingIniSize_ = -1;
    bool nowPlayingRead_ = false;
};
