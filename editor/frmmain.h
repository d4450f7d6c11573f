#pragma once
// The editor's main window: the AutoCart document, its file commands, the file list, the preview
// player and the settings. The class is spread over several files by concern:
//   frmmain.cpp           construction, menus, resize, start-up, View, help, dialogs
//   frmmain_document.cpp  the document: LoadList, ListToArray, Add, Remove, Next, Previous,
//                         the group selector, the file list and the time displays
//   frmmain_file.cpp      New, Open, Save, Save As, Total ACR Time, CheckForChanges, ExitApp
//   frmmain_preview.cpp   the preview player
//   frmmain_history.cpp   Undo, Redo, Move Up and Move Down
#include "commondialog.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class StatusBar;
class WaveControl;
class Mp3Control;
class AnalysisCache;
class AnalysisQueue;
struct FileAnalysis;

// The editor's message box title.
extern const QString EditorTitle; // "AutoCart Editor"

// The path on the command line: a single argument as it stands; arguments that together show the
// older form, one path in a pair of double quotes split at its blanks, joined and unquoted;
// several other arguments joined with blanks.
QString EditorCommandLine(const QStringList& arguments);

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- The document ----------------------------------------------------------------------
    // Groups[g] is group g: its entries, each followed by CR LF. Element 0 is unused; elements
    // above HighestGroup are not part of the document.
    QStringList Groups;
    qint16 HighestGroup = 1;
    qint16 GroupNumber = 1;
    QString DocFile = "Untitled";
    double GroupTime = 0; // seconds, the shown group as displayed
    double FileTime = 0;  // seconds, the file last selected in File1

    // ---- Settings --------------------------------------------------------------------------
    QString IniFile;    // Sequara.ini in the program directory
    QString DefaultDir; // initial directory of Open and of Save As for an untitled document

    // The directory File1 lists (no trailing separator except for the root).
    QString Path;

    // How ExitApp ends the program. Tests replace it to keep their process.
    std::function<void()> ExitProgram;
    // Set once ExitApp has decided to end; LoadList returns at once.
    bool Exiting = false;

    // ---- Controls --------------------------------------------------------------------------
    QListWidget* File1 = nullptr;
    QListWidget* lstGroup = nullptr;
    QListWidget* lstGroupNoPath = nullptr;
    QComboBox* cboGroupNumber = nullptr;
    QLabel* lblGroupNumber = nullptr;     // "&Group Number:"
    QLabel* lblFileTimeCaption = nullptr; // "&Time -"
    QLabel* lblFileTime = nullptr;
    QLabel* lblGroupTimeCaption = nullptr; // "Time -"
    QLabel* lblGroupTime = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdAddBefore = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdChooseDir = nullptr;
    QPushButton* cmdFavorites = nullptr;
    QPushButton* cmdPlayWAV = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdQuit = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    StatusBar* StatusBar1 = nullptr;
    WaveControl* Wave1 = nullptr;
    Mp3Control* MP3Player1 = nullptr;
    CommonDialog CMDialog1;

    QAction* mnuFileNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFileTotalACRTime = nullptr;
    QAction* mnuFilePreferences = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuEditUndo = nullptr;     // Ctrl+Z
    QAction* mnuEditRedo = nullptr;     // Ctrl+Shift+Z
    QAction* mnuEditMoveUp = nullptr;   // Alt+Up
    QAction* mnuEditMoveDown = nullptr; // Alt+Down
    QAction* mnuViewShowPaths = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuAbout = nullptr;

    // ---- Start-up, window, dialogs (frmmain.cpp) -------------------------------------------
    // The start-up sequence; commandLine is EditorCommandLine's text.
    void Form_Load(const QString& commandLine = QString());
    void Form_Resize();
    void cmdChooseDir_Click();
    void cmdFavorites_Click();
    void mnuViewShowPaths_Click();
    void mnuFilePreferences_Click();
    void mnuContents_Click();
    void ShowHelp(); // F1
    void mnuAbout_Click();
    // The caption ends with "*" exactly when the document differs from its file.
    bool IsModified() const;
    void SetModified();

    // ---- The document (frmmain_document.cpp) -----------------------------------------------
    void LoadList(qint16 group);
    void ListToArray();
    void cmdAdd_Click();
    void cmdAddBefore_Click();
    void cmdRemove_Click();
    void cmdNext_Click();
    void cmdPrevious_Click();
    void cboGroupNumber_Click();
    void File1_Click();
    void File1_DblClick();
    void lstGroup_Click();
    void lstGroupNoPath_Click();
    void lstGroup_DblClick();
    // Shows dir in File1; false (nothing changed) when it is no existing directory.
    bool SetPath(const QString& dir);
    // Re-reads File1's directory.
    void File1_Refresh();
    // Full path of the file selected in File1, or "" when none is.
    QString SelectedFilePath() const;
    // The selected file when an AutoCart file can hold its name; else empty, after a message
    // that names the file.
    QString FileToAdd() const;
    // True while LoadList fills the lists.
    bool Loading() const { return loading_; }

    // ---- File commands (frmmain_file.cpp) --------------------------------------------------
    // Each returns false when the command did not complete (cancelled or failed).
    bool mnuFileNew_Click();
    bool mnuOpen_Click();
    bool mnuSave_Click();
    bool mnuFileSaveAs_Click();
    void mnuFileTotalACRTime_Click();
    bool LoadAutoCartFile(const QString& path);
    bool SaveFile(const QString& path);
    // Offers to save a changed document. False when the operator chose to save and the save was
    // cancelled or failed: the asking command must not go on.
    bool CheckForChanges();
    // False when the program does not end (see CheckForChanges).
    bool ExitApp();
    double GetTotalACRTime() const;
    bool IsUntitled() const;

    // ---- Undo, Redo and moving entries (frmmain_history.cpp) -------------------------------
    // Every change of the document by Add, Add Before, Remove, Move Up, Move Down, or by the
    // group commands (a group made or dropped, missing files removed) can be undone and redone;
    // the group edited is shown again with its entry selected.
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();
    void mnuEditMoveUp_Click();
    void mnuEditMoveDown_Click();

    // ---- Preview (frmmain_preview.cpp) -----------------------------------------------------
    void cmdPlayWAV_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void Wave1_WaveDone();

    // ---- Loudness (frmmain_sound.cpp) ---------------------------------------------------------
    // Every audio file of the directory File1 lists is analysed in the background.
    void AnalyseListedFiles();
    // The loudness of path and the gain the player will give it, or "analysing" while it is
    // measured; empty when the file cannot be analysed.
    // inGroup: the text is shown for the group list's selection, else for File1's.
    QString SoundText(const QString& path, bool inGroup);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The document as Undo brings it back, and the entry that was selected.
    struct DocumentState {
        QStringList groups;
        qint16 highestGroup = 1;
        qint16 groupNumber = 1;
        int row = -1;
    };
    DocumentState CurrentState() const;
    // Called before a command that may change the document; RememberEdit afterwards keeps the
    // state before for Undo when the command did change it.
    DocumentState BeginEdit();
    void RememberEdit(const DocumentState& before);
    void RestoreState(const DocumentState& state);
    void StepHistory(QList<DocumentState>& from, QList<DocumentState>& to);
    void NoteCleanState();
    void ClearHistory();
    void UpdateHistoryActions();
    void MoveEntry(int step);

    void CreateControls();
    void CreateMenus();
    void ResetDocument();
    void RefreshSelector();
    void ShowSelectorNumber(qint16 group);
    void DropEmptyLastGroup();
    // Disables the commands that would store or change the partly filled lists of LoadList.
    void SetEditingEnabled(bool on);

    void StartSoundAnalysis();
    void SoundReady(const QString& path, const FileAnalysis& figures);

    // The queue works on the cache: it is declared after it, so it is gone first.
    std::unique_ptr<AnalysisCache> soundCache_;
    std::unique_ptr<AnalysisQueue> soundQueue_;
    QString soundShownFor_; // the file whose figures the status bar shows or awaits
    bool soundShownInGroup_ = false;
    bool loading_ = false;
    QWidget* focusBeforeLoading_ = nullptr; // a control of this window, given the focus back
    QList<DocumentState> undo_, redo_;
    QStringList cleanContent_; // the groups as the file holds them (see NoteCleanState)
};
