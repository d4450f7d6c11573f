#pragma once
// Open and save dialogs with the members the programs use. A cancel is reported as the cancel
// error number, so that callers can test it as they test any other failure.
#include <QString>
#include <functional>

class QWidget;

constexpr int cdlCancel = 32755;

// Flags the programs set.
constexpr int cdlOFNOverwritePrompt = 2;
constexpr int cdlOFNHideReadOnly = 4;
// Without it an open dialog accepts a typed name of a file that does not exist.
constexpr int cdlOFNFileMustExist = 0x1000;

class CommonDialog {
public:
    explicit CommonDialog(QWidget* owner = nullptr) : owner_(owner) {}

    int Flags = 0;
    bool CancelError = false;
    QString InitDir;
    QString Filter; // "Text (*.x)|*.x|All Files (*.*)|*.*"
    int FilterIndex = 1;
    QString FileName;
    QString DialogTitle;
    QString HelpFile;
    int HelpCommand = 0;
    // The description of the error that ShowOpen or ShowSave last returned.
    QString ErrorDescription;

    // Both return 0 when a file was chosen (FileName holds its full path, FilterIndex the filter
    // shown), cdlCancel when the operator cancelled and CancelError is set (FileName unchanged),
    // another error number on failure. Without CancelError a cancel returns 0 and leaves FileName
    // empty. FileName may be set beforehand to the proposed name (or full path).
    int ShowOpen();
    int ShowSave();
    // The desktop's folder chooser, opened at InitDir: FileName receives the chosen directory.
    // Returns as ShowOpen does.
    int ShowFolder();
    // Opens HelpFile in the help window.
    void ShowHelp();

    QWidget* owner() const { return owner_; }

private:
    QWidget* owner_;
};

// Tests script the chosen path: the function gets the dialog as set up and whether it is a save
// dialog, and returns the chosen full path (a directory for ShowFolder), or an empty text for a
// cancel.
using CommonDialogHandler = std::function<QString(const CommonDialog& dialog, bool save)>;
void SetCommonDialogHandler(CommonDialogHandler handler);
