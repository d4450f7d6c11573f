/*
 * Reads the favourites file into a list box, lets the operator edit the list in memory and writes
 * it back on Save. The constructor builds the widgets and then loads the file through
 * ParseFavorites; Save goes the other way through FavoritesBytes. Add Current and Delete change
 * just the list widget, so closing with Go To or Cancel drops those changes. Go To leaves its
 * result in the owner's status bar.
 */
#include "frmfavorites.h"

#include "appdir.h"
#include "global.h"
#include "msgbox.h"
#include "settings.h"
#include "statusbar.h"
#include "textcodec.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

namespace {
// Sizes in twips of the client area.
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;
constexpr int kMinWidth = 3930;  // a 4050-twip window less its borders
constexpr int kMinHeight = 2535; // a 3000-twip window less title and borders

// Takes twips and converts at the last step. Negative sizes, as from a window smaller than its
// margins, become 0.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(qMax(0, width)),
                   TwipsToPixels(qMax(0, height)));
}
} // namespace

QString FavoritesFile() {
    return JoinPath(SettingsDir(), "Favorite.dir");
}

QStringList ParseFavorites(const QByteArray& bytes) {
    QStringList entries;
    const QString text = DecodeText(bytes);
    QString line;
    // Example: "a", CR LF, CR LF, "b" gives three entries: "a", an empty one and "b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '\r' || c == '\n') {
            entries << line;
            line.clear();
            // CR LF counts as one line end; without the skip its LF would add an empty entry after
            // each line.
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // Text that ends with a line end leaves nothing here, so no extra empty entry appears.
    if (!line.isEmpty())
        entries << line;
    return entries;
}

// The last entry gets its line end too, so an empty entry at the end of the list survives the next
// load.
QByteArray FavoritesBytes(const QStringList& entries) {
    QString text;
    for (const QString& e : entries)
        text += e + NewLine;
    return EncodeText(text);
}

frmFavorites::frmFavorites(StatusBar* ownerStatusBar, QWidget* parent)
    : QDialog(parent), ownerStatusBar_(ownerStatusBar) {
    setWindowTitle("Favorite Directories");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lstFavorites = new QListWidget(this);
    cmdGoTo = new QPushButton("&Go To", this);
    cmdAddCurrent = new QPushButton("&Add Current", this);
    cmdSave = new QPushButton("&Save", this);
    cmdDelete = new QPushButton("&Delete", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdGoTo->setDefault(true);
    cmdGoTo->setAutoDefault(true);
    // Otherwise a focused button would take over as default, and Enter would press it instead of
    // Go To.
    for (QPushButton* b : {cmdAddCurrent, cmdSave, cmdDelete, cmdCancel})
        b->setAutoDefault(false);

    connect(lstFavorites, &QListWidget::itemDoubleClicked, this, [this] { cmdGoTo_Click(); });
    connect(cmdGoTo, &QPushButton::clicked, this, [this] { cmdGoTo_Click(); });
    connect(cmdAddCurrent, &QPushButton::clicked, this, [this] { cmdAddCurrent_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    // Esc (QDialog's reject) is the cancel button.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    setMinimumSize(TwipsToPixels(kMinWidth), TwipsToPixels(kMinHeight));
    resize(TwipsToPixels(4800), TwipsToPixels(3600));
    // Needs lstFavorites, so it comes after the widgets are made.
    Form_Load();
}

void frmFavorites::Form_Load() {
    lstFavorites->clear();
    QFile f(FavoritesFile());
    // A missing or unreadable file is an empty list.
    if (f.open(QIODevice::ReadOnly))
        lstFavorites->addItems(ParseFavorites(f.readAll()));
    CenterForm(this);
}

// No layout manager is used: this places the children by hand at each resize event. At the minimum
// height of 2535 the list is 2535 - 1130 = 1405 high, the rows start at 1645 and 2125, and 35
// twips stay free below the last button.
void frmFavorites::Form_Resize() {
    const int w = PixelsToTwips(width());
    const int h = PixelsToTwips(height());
    const int listWidth = w - 240;
    const int listHeight = h - 1130;
    Place(lstFavorites, 120, 120, listWidth, listHeight);
    const int rowTop = 120 + listHeight + 120;
    // Centres the three-button row, 2 * 1200 + 1095 = 3495 wide, under the list. At width 3930 the
    // list is 3690 wide, so the row starts at 120 + 195 / 2 = 217.
    const int rowLeft = 120 + (listWidth - (2 * 1200 + kButtonWidth)) / 2;
    Place(cmdGoTo, rowLeft, rowTop, kButtonWidth, kButtonHeight);
    Place(cmdAddCurrent, rowLeft + 1200, rowTop, kButtonWidth, kButtonHeight);
    Place(cmdSave, rowLeft + 2400, rowTop, kButtonWidth, kButtonHeight);
    Place(cmdDelete, rowLeft + 540, rowTop + 480, kButtonWidth, kButtonHeight);
    Place(cmdCancel, rowLeft + 540 + 1200, rowTop + 480, kButtonWidth, kButtonHeight);
}

void frmFavorites::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmFavorites::cmdGoTo_Click() {
    QListWidgetItem* item = lstFavorites->currentItem();
    // The current item need not be selected, so both are checked; with no selection nothing
    // happens.
    if (!item || !item->isSelected())
        return;
    const QString dir = item->text();
    if (!DirExists(dir)) {
        MsgBox("Directory not found!", vbOKOnly);
        return;
    }
    // Written before accept(), so the text is in place when exec() returns to the owner.
    if (ownerStatusBar_)
        ownerStatusBar_->setPanelText(1, dir);
    accept();
}

// Does not look for an equal entry, so a directory can be listed twice. Without a status bar the
// new entry is empty.
void frmFavorites::cmdAddCurrent_Click() {
    lstFavorites->addItem(ownerStatusBar_ ? ownerStatusBar_->panelText(1) : QString());
}

void frmFavorites::cmdSave_Click() {
    QStringList entries;
    for (int i = 0; i < lstFavorites->count(); ++i)
        entries << lstFavorites->item(i)->text();
    // A file that cannot be written leaves the dialog open; the operator can still cancel.
    if (!WriteFileAtomic(FavoritesFile(), FavoritesBytes(entries)))
        return;
    accept();
}

void frmFavorites::cmdDelete_Click() {
    QListWidgetItem* item = lstFavorites->currentItem();
    if (!item || !item->isSelected())
        return;
    // takeItem gives up the list's ownership of the item, so it must be deleted here.
    delete lstFavorites->takeItem(lstFavorites->row(item));
    // No entry is selected afterwards, so a second press deletes nothing by surprise.
    lstFavorites->setCurrentRow(-1);
    lstFavorites->clearSelection();
}

void frmFavorites::cmdCancel_Click() {
    reject();
}
