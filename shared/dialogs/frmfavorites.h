#pragma once
// The "Favorite Directories" dialog, shared by both programs. Its list lives in Favorite.dir in the
// program directory (one directory a line, CR LF, rewritten whole on Save).
//
// The owner's current directory is the text of panel 1 of the owner's status bar: "&Add Current"
// reads it, "&Go To" writes the chosen directory there. The owner remembers that text before
// exec() and, when it has changed afterwards, moves its file list to the new directory.
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class StatusBar;

class frmFavorites : public QDialog {
    Q_OBJECT
public:
    // ownerStatusBar must outlive the dialog; parent is the owner window.
    frmFavorites(StatusBar* ownerStatusBar, QWidget* parent = nullptr);

    QListWidget* lstFavorites = nullptr;
    QPushButton* cmdGoTo = nullptr;
    QPushButton* cmdAddCurrent = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Load();
    void Form_Resize();
    void cmdGoTo_Click();
    void cmdAddCurrent_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void cmdCancel_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StatusBar* ownerStatusBar_;
};

// Full path of Favorite.dir in the program directory.
QString FavoritesFile();
// The entries of a favourites file's bytes: one per line (CR LF, lone CR or lone LF ends a line;
// a last line without an end is read; an empty line is an empty entry).
QStringList ParseFavorites(const QByteArray& bytes);
// The bytes written for the entries: each followed by CR LF.
QByteArray FavoritesBytes(const QStringList& entries);
