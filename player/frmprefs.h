#pragma once
// "Jinglox Preferences": list titles, options, the log viewer and directory, and the AutoCart
// editor. "&Ok" writes the settings and applies them to the main window at once.
#include "commondialog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QPushButton;
class frmJinglox;

class frmPrefs : public QDialog {
    Q_OBJECT
public:
    explicit frmPrefs(frmJinglox* owner);

    QLineEdit* txtLogViewer = nullptr;
    QLineEdit* txtLogPath = nullptr;
    QLineEdit* txtAutoCartEditorPath = nullptr;
    QPushButton* cmdBrowseLogViewer = nullptr;
    QPushButton* cmdBrowseLogPath = nullptr;
    QPushButton* cmdBrowseEditor = nullptr;
    QLineEdit* txtAutoCartTitle = nullptr;
    QLineEdit* txtCart1Title = nullptr;
    QLineEdit* txtCart2Title = nullptr;
    QLineEdit* txtCart3Title = nullptr;
    QPushButton* cmdDefaults = nullptr;
    QPushButton* cmdSatDefaults = nullptr;
    QCheckBox* chkLogging = nullptr;
    QCheckBox* chkWaveDir = nullptr;
    QCheckBox* chkWindowSize = nullptr;
    QCheckBox* chkShowPaths = nullptr;
    QCheckBox* chkStartSelectedFile = nullptr;
    QCheckBox* chkContAutoSeq = nullptr;
    QCheckBox* chkCartsOver = nullptr;
    // ---- Audio outputs ----
    QComboBox* cboProgrammeOutput = nullptr;
    QComboBox* cboCartsOutput = nullptr;
    QComboBox* cboPreviewOutput = nullptr;
    // ---- end of audio outputs ----
    // ---- On air: monitor warning, now-playing file, stream title -----------------------------
    QSpinBox* spnWarningSeconds = nullptr;
    QSpinBox* spnPrepareNextSeconds = nullptr; // how early the next file is looked up and opened
    QSpinBox* spnCartDuckDb = nullptr;         // how far the programme is lowered under a cart
    QLineEdit* txtNowPlayingFile = nullptr;
    QLineEdit* txtStreamServer = nullptr;
    QLineEdit* txtStreamMount = nullptr;
    QLineEdit* txtStreamUser = nullptr;
    QLineEdit* txtStreamPassword = nullptr; // shown masked
    // ---- end of on air --------------------------------------------------------------------
    // ---- Sound (frmprefs_sound.cpp) --------------------------------------------------------
    QCheckBox* chkLoudness = nullptr;
    QDoubleSpinBox* spnProgrammeTarget = nullptr;
    QDoubleSpinBox* spnCartsTarget = nullptr;
    QDoubleSpinBox* spnTruePeakCeiling = nullptr;
    QCheckBox* chkCuePoints = nullptr;
    QCheckBox* chkSegue = nullptr;
    QDoubleSpinBox* spnSegueOverlap = nullptr;
    QDoubleSpinBox* spnSilenceThreshold = nullptr;
    QDoubleSpinBox* spnSilenceTime = nullptr;
    QCheckBox* chkSkipOnSilence = nullptr;
    // ---- end of sound ----------------------------------------------------------------------
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    CommonDialog CMDialog1;

    void Form_Load();
    void cmdBrowseLogViewer_Click();
    void cmdBrowseLogPath_Click();
    void cmdBrowseEditor_Click();
    void cmdDefaults_Click();
    void cmdSatDefaults_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    QWidget* MakeOnAirBlock();
    void LoadOnAirBlock();
    void SaveOnAirBlock();
    // Why the values entered cannot be stored; empty when they can.
    QString InputRefusal() const;
    QWidget* MakeSoundBlock();
    void LoadSoundBlock();
    void SaveSoundBlock();
    void SetTitles(const QString& autoCart, const QString& cart1, const QString& cart2,
                   const QString& cart3);
    // The open dialog for a program; the chosen path, or "" on cancel.
    QString LocateProgram(const QString& title);
    frmJinglox* owner_;
};

// The editor started by Edit Current AutoCart File when the settings name none: the sequara
// executable beside the player's own.
QString DefaultAutoCartEditor();
