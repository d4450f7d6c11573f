#pragma once
// "Add Files...": the temporary list editor. In edit mode it edits a copy of an idle list and
// replaces the list with it on "Do&ne"; in add mode (the list is playing) it collects files that
// "Do&ne" appends to the playing list. The AutoCart file on disk is never touched.
#include "commondialog.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class Mp3Control;
class StatusBar;
class WaveControl;
class frmJinglox;

class frmAdd : public QDialog {
    Q_OBJECT
public:
    // Edits the owner's list number owner->EditListNum.
    explicit frmAdd(frmJinglox* owner);
    ~frmAdd() override;

    QLabel* lblFile1 = nullptr; // "A&vailable Files:"
    QListWidget* File1 = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdAddBefore = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdChooseWaveDir = nullptr;
    QPushButton* cmdFavorites = nullptr;
    QLabel* lblList1 = nullptr; // "Fil&es:" or "Fil&es to be added:"
    QListWidget* List1 = nullptr;
    QListWidget* List1NoPath = nullptr;
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdDelete = nullptr;
    QLabel* lblSeconds = nullptr;
    QLabel* lblLoudness = nullptr; // loudness of the file last clicked, and the gain it will get
    QLabel* lblTotalTime = nullptr;
    QPushButton* cmdDone = nullptr;
    QPushButton* cmdCancel = nullptr;
    StatusBar* StatusBar1 = nullptr;
    WaveControl* Wave1 = nullptr;
    Mp3Control* MP3Player1 = nullptr;
    CommonDialog CMDialog1;

    bool AddMode() const { return addMode_; }
    // The directory File1 shows.
    QString File1Path() const { return file1Path_; }

    void Form_Load();
    void File1_Click();
    void cmdAdd_Click();
    void cmdAddBefore_Click();
    void cmdRemove_Click();
    void List1_Click(QListWidget* clicked);
    void List1_DblClick(QListWidget* clicked);
    void cmdChooseWaveDir_Click();
    void cmdFavorites_Click();
    void cmdPlay_Click();
    void cmdStop_Click();
    void cmdDelete_Click();
    void cmdDone_Click();
    void cmdCancel_Click();
    void Wave1_WaveDone();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Points File1 at dir; false when it is no directory.
    bool SetFile1Path(const QString& dir);
    void RefreshFile1();
    QString SelectedFile1Path() const;
    // True when a preview would be heard on the device that is on air now.
    bool PreviewGoesOnAir() const;
    void AddEntry(int row, const QString& path);
    void RemoveEntry(int row);
    void ShowTotal();
    int ChosenRow() const;

    // Shows the loudness of path in lblLoudness, now or once it has been measured.
    void ShowLoudness(const QString& path);
    frmJinglox* owner_;
    QString loudnessOf_;                    // the file lblLoudness speaks of
    QListWidget* mainList_ = nullptr;       // the full-path list edited
    QListWidget* mainListNoPath_ = nullptr; // its name-only twin
    bool addMode_ = false;
    QString file1Path_;
};
