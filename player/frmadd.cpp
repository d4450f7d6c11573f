/*
 * Lets the user fill or change one of the owner window's play lists from the audio files of a
 * directory, and preview those files. The files chosen are held in two lists, List1 with full
 * paths and List1NoPath with bare names, which must match row for row although only one is
 * visible. Form_Load settles the mode and fills them, the button handlers work on this copy, and
 * cmdDone_Click carries it over to the owner's lists. A change of wave directory is different: it
 * reaches the owner at once, so Cancel does not undo it.
 */
#include "frmadd.h"

#include "analysisqueue.h"

#include "appdir.h"
#include "audioengine.h"
#include "decodedlength.h"
#include "frmfavorites.h"
#include "frmjinglox.h"
#include "global.h"
#include "lengths.h"
#include "listrows.h"
#include "mp3control.h"
#include "msgbox.h"
#include "statusbar.h"
#include "wavecontrol.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {

QPushButton* Button(const QString& caption) {
    return new QPushButton(caption);
}

QLabel* Caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Most widgets are created without a parent and get one when the layouts are installed on the
// dialog. Form_Load has to come last, because it fills widgets and uses the status bar made here.
frmAdd::frmAdd(frmJinglox* owner) : QDialog(owner), CMDialog1(this), owner_(owner) {
    File1 = new QListWidget;
    lblFile1 = Caption("A&vailable Files:", File1);
    cmdAdd = Button("&Add ->");
    cmdAddBefore = Button("Add &Before");
    cmdRemove = Button("&Remove");
    cmdChooseWaveDir = Button("Choose &Wave Directory");
    cmdFavorites = Button("&Favorites");
    List1 = new QListWidget;
    List1NoPath = new QListWidget;
    lblList1 = Caption("Fil&es:", List1);
    cmdPlay = Button("&Play");
    cmdStop = Button("&Stop");
    cmdDelete = Button("&Delete");
    lblSeconds = new QLabel;
    lblLoudness = new QLabel;
    lblTotalTime = new QLabel;
    cmdDone = Button("Do&ne");
    cmdCancel = Button("&Cancel");
    cmdDone->setDefault(true);
    StatusBar1 = new StatusBar(this);
    Wave1 = new WaveControl(this);
    MP3Player1 = new Mp3Control(this);
    // Previews are heard on their own output, not on air.
    Wave1->setOutput(AudioOutput::Preview);
    MP3Player1->setOutput(AudioOutput::Preview);

    // File list, button column and chosen list side by side, sharing the width 31 : 42.
    auto* column = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdAddBefore, cmdRemove, cmdChooseWaveDir, cmdFavorites})
        column->addWidget(b);
    column->addStretch();

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel("Time:"));
    timeRow->addWidget(lblSeconds, 1);
    timeRow->addWidget(lblLoudness);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(cmdPlay);
    previewRow->addWidget(cmdStop);
    previewRow->addWidget(cmdDelete);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel("Total Time:"));
    totalRow->addWidget(lblTotalTime, 1);
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch();
    doneRow->addWidget(cmdDone);
    doneRow->addWidget(cmdCancel);

    auto* chosen = new QVBoxLayout;
    // One of the two lists is hidden at any time, so without spacing the visible one takes the
    // whole cell.
    chosen->setSpacing(0);
    chosen->addWidget(List1);
    chosen->addWidget(List1NoPath);

    auto* grid = new QGridLayout;
    grid->addWidget(lblFile1, 0, 0);
    grid->addWidget(File1, 1, 0);
    grid->addLayout(column, 1, 1);
    grid->addWidget(lblList1, 0, 2);
    grid->addLayout(chosen, 1, 2);
    grid->addLayout(timeRow, 2, 0);
    grid->addLayout(previewRow, 3, 0);
    grid->addLayout(totalRow, 2, 2);
    grid->addLayout(doneRow, 3, 2);
    grid->setColumnStretch(0, 31);
    grid->setColumnStretch(2, 42);
    grid->setRowStretch(1, 1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 4);
    body->addLayout(grid);
    form->addLayout(body, 1);
    form->addWidget(StatusBar1);

    // The sizes are in twips, 1440 to the inch: at 96 dots per inch that is 15 to a pixel, making
    // 7740 by 4635 twips 516 by 309 pixels.
    setMinimumSize(TwipsToPixels(7740), TwipsToPixels(4635));
    resize(TwipsToPixels(7740), TwipsToPixels(4635));

    // The file's time follows the selection, whether made by mouse or by keyboard.
    connect(File1, &QListWidget::itemSelectionChanged, this, [this] { File1_Click(); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { cmdAdd_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdAddBefore, &QPushButton::clicked, this, [this] { cmdAddBefore_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(cmdChooseWaveDir, &QPushButton::clicked, this, [this] { cmdChooseWaveDir_Click(); });
    connect(cmdFavorites, &QPushButton::clicked, this, [this] { cmdFavorites_Click(); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdDone, &QPushButton::clicked, this, [this] { cmdDone_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(Wave1, &WaveControl::WaveDone, this, [this] { Wave1_WaveDone(); });
    for (QListWidget* list : {List1, List1NoPath}) {
        // The two connections do not call each other endlessly: currentRowChanged is emitted only
        // when the row really changes, so the echo from the twin finds its row already set and
        // stops there.
        QListWidget* twin = list == List1 ? List1NoPath : List1;
        // A selection made in one list is the selection of the other.
        connect(list, &QListWidget::currentRowChanged, twin,
                [twin](int row) { twin->setCurrentRow(row); });
        connect(list, &QListWidget::itemClicked, this, [this, list] { List1_Click(list); });
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, list] { List1_DblClick(list); });
    }
    Form_Load();
}

frmAdd::~frmAdd() = default;

// The owner's list is read through the controls that belong to it, so the same code serves
// whichever list is being edited. The mode is settled once here and kept until the dialog closes,
// even if the button's caption changes meanwhile.
void frmAdd::Form_Load() {
    frmJinglox& w = *owner_;
    const frmJinglox::RunControls edited = w.ControlsOfList(w.EditedList());
    mainList_ = edited.list;
    mainListNoPath_ = edited.twin;

    // The play procedures caption a playing list's button "Add".
    addMode_ = edited.edit->text() != QLatin1String("Edit");
    lblList1->setText(addMode_ ? "Fil&es to be added:" : "Fil&es:");
    // The list's caption becomes part of the window title without its mnemonic and colon:
    // "&Carts:" gives "Edit Carts..." or "Add Carts...". AcceptForList is later handed this title
    // too.
    const QString title = ReplaceText(ReplaceText(edited.title->text(), "&", ""), ":", "");
    setWindowTitle((addMode_ ? "Add " : "Edit ") + title + "...");
    // Only edit mode starts from the present entries. Add mode starts empty, since cmdDone_Click
    // appends whatever is collected here, and copied entries would end up in the list twice.
    if (!addMode_) {
        for (int i = 0; i < mainList_->count(); ++i)
            AddEntry(List1->count(), mainList_->item(i)->text());
    }
    ShowTotal();

    // Both lists stay filled whichever is shown, because the paths are read from List1 even while
    // it is hidden.
    const bool showPaths = w.PathsShown();
    List1->setVisible(showPaths);
    List1NoPath->setVisible(!showPaths);

    // When the remembered directory is empty or no longer exists, the application's directory
    // takes its place, in the owner as well, so the status bar and the file list agree.
    if (!SetFile1Path(w.WaveDir)) {
        SetFile1Path(::AppDir());
        w.WaveDir = ::AppDir();
    }
    StatusBar1->setPanelText(1, w.WaveDir);
    CenterForm(this);
}

void frmAdd::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The panels share the width 60 to 40 in whole pixels: 516 gives 309 and 206, the odd pixel
    // being dropped by the integer division.
    const int width = event->size().width();
    StatusBar1->setPanelWidth(1, width * 6 / 10);
    StatusBar1->setPanelWidth(2, width * 4 / 10);
}

// On failure the old directory and its listing stay as they were, so callers may try a path and
// store it elsewhere only after true comes back.
bool frmAdd::SetFile1Path(const QString& dir) {
    if (dir.isEmpty() || !DirExists(dir))
        return false;
    file1Path_ = dir;
    RefreshFile1();
    return true;
}

// Reads the directory afresh, which also drops the selection. Call it whenever files may have come
// or gone, as after a deletion or a failed preview.
void frmAdd::RefreshFile1() {
    File1->clear();
    QDir dir(file1Path_);
    dir.setNameFilters(AudioNameFilters); // letter case ignored
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    File1->addItems(dir.entryList());
}

// The list shows bare names, so the path is only right while file1Path_ is the directory that was
// listed; SetFile1Path changes both together.
QString frmAdd::SelectedFile1Path() const {
    const QList<QListWidgetItem*> sel = File1->selectedItems();
    return sel.isEmpty() ? QString() : JoinPath(file1Path_, sel.first()->text());
}

// Reads List1 even when the name-only list is the visible one, relying on the mirrored selection.
// Returns -1 when nothing is chosen.
int frmAdd::ChosenRow() const {
    const QList<QListWidgetItem*> sel = List1->selectedItems();
    return sel.isEmpty() ? -1 : List1->row(sel.first());
}

// Insert through this method only, so that one row number means the same file in both lists. A row
// equal to the count appends.
void frmAdd::AddEntry(int row, const QString& path) {
    List1->insertItem(row, path);
    List1NoPath->insertItem(row, FilePart(path));
}

// takeItem hands ownership of the item to the caller, so each one has to be deleted here.
void frmAdd::RemoveEntry(int row) {
    delete List1->takeItem(row);
    delete List1NoPath->takeItem(row);
}

// The total comes in milliseconds and is shown from seconds; dividing by 1000.0 keeps the
// fraction, so 90500 becomes 90.5 and not 90.
void frmAdd::ShowTotal() {
    lblTotalTime->setText(FormatTime(owner_->OnAirTotalMs(Rows(List1, List1->count())) / 1000.0));
}

void frmAdd::File1_Click() {
    const QString path = SelectedFile1Path();
    if (!path.isEmpty()) {
        lblSeconds->setText(FormatTime(GetFileLength(path)));
        ShowLoudness(path);
    }
}

// Also runs on a double-click in the file list. The tests stop at the first that fails, so
// AcceptForList is not asked when no file is selected.
void frmAdd::cmdAdd_Click() {
    const QString path = SelectedFile1Path();
    if (path.isEmpty() || !AcceptForList(path, windowTitle()))
        return;
    AddEntry(List1->count(), path);
    ShowTotal();
}

// The new file takes the chosen row and pushes the chosen entry down: with row 2 chosen, the file
// becomes row 2 and the old entry row 3. The selection stays with the old entry, so files added
// one after another keep the order in which they were added.
void frmAdd::cmdAddBefore_Click() {
    const QString path = SelectedFile1Path();
    const int row = ChosenRow();
    if (path.isEmpty() || row < 0 || !AcceptForList(path, windowTitle()))
        return;
    AddEntry(row, path);
    ShowTotal();
}

void frmAdd::cmdRemove_Click() {
    const int row = ChosenRow();
    if (row < 0)
        return;
    if (MsgBox("Remove " + List1->item(row)->text() + "?", vbYesNo | vbQuestion) != vbYes)
        return;
    RemoveEntry(row);
    ShowTotal();
}

// A double-click in the name-only list first sets the row in List1, because ChosenRow and the
// question's full path are taken from there.
void frmAdd::List1_DblClick(QListWidget* clicked) {
    if (clicked == List1NoPath)
        List1->setCurrentRow(List1NoPath->currentRow());
    const int row = ChosenRow();
    if (row < 0)
        return;
    // A double-click is easily made by mistake: No is the default here.
    if (MsgBox("Remove " + List1->item(row)->text() + "?",
               vbYesNo | vbQuestion | vbDefaultButton2) != vbYes)
        return;
    RemoveEntry(row);
    ShowTotal();
}

// Shows the clicked entry's own time and the running total down to and including it. The clicked
// list decides the row; the path always comes from List1.
void frmAdd::List1_Click(QListWidget* clicked) {
    QListWidget* twin = clicked == List1 ? List1NoPath : List1;
    const int row = clicked->currentRow();
    if (row < 0)
        return;
    twin->setCurrentRow(row);
    ShowLoudness(List1->item(row)->text());
    const QString path = List1->item(row)->text();
    // GetFileLength gives seconds and the trim is in milliseconds, so the length is rounded to
    // whole milliseconds before subtracting: 12.3456 s becomes 12346, and a trim of 346 leaves
    // 12000, shown as 12 seconds.
    const qint64 length = std::llround(GetFileLength(path) * 1000) - owner_->CueTrimMs({path});
    // Rows count from 0, so row + 1 entries are summed: a click on row 2 totals the first three.
    StatusBar1->setPanelText(
        2, "File:" + FormatTime(length / 1000.0) +
               "   Subtotal:" + FormatTime(owner_->OnAirTotalMs(Rows(List1, row + 1)) / 1000.0));
}

// An empty answer leaves everything alone. The owner's directory and the status bar change only
// after the file list has accepted the new one.
void frmAdd::cmdChooseWaveDir_Click() {
    const QString dir = ChooseDirectory(CMDialog1, owner_->WaveDir);
    if (dir.isEmpty() || !SetFile1Path(dir))
        return;
    owner_->WaveDir = dir;
    StatusBar1->setPanelText(1, dir);
}

// The favorites dialog is given the status bar, and a changed text in panel 1 is taken as the
// directory chosen. Hence the text is read before and after, and the owner's directory follows
// only if the new text names an existing one.
void frmAdd::cmdFavorites_Click() {
    const QString before = StatusBar1->panelText(1);
    {
        frmFavorites favorites(StatusBar1, this);
        favorites.exec();
    }
    const QString after = StatusBar1->panelText(1);
    if (after != before && SetFile1Path(after))
        owner_->WaveDir = after;
}

// Ends any earlier preview, picks the player by the kind of file, opens the file and starts it.
// The path is built from the same name that is shown in the error message.
void frmAdd::cmdPlay_Click() {
    const QList<QListWidgetItem*> sel = File1->selectedItems();
    if (sel.isEmpty())
        return;
    // Both players are stopped before the kind is known, as the last preview may have used either.
    // An unknown kind or a No to the on-air question therefore still ends the earlier preview.
    Wave1->setWaveCommand(4);
    MP3Player1->Mp3Close();
    const QString name = sel.first()->text();
    const QString path = JoinPath(file1Path_, name);
    const QString kind = AudioKind(name);
    if (kind.isEmpty())
        return;
    // The question comes before the file is opened, and its default is No, so a stray Enter cannot
    // put a preview on air.
    if (PreviewGoesOnAir() && MsgBox("Preview plays on the on-air output. Play anyway?",
                                     vbYesNo | vbQuestion | vbDefaultButton2) != vbYes)
        return;
    // The WAV control decodes every kind but MP3 (FLAC, Ogg Vorbis, Opus too).
    const bool wave = kind != QLatin1String("MP3");
    const PlaybackError error = wave ? Wave1->setWaveFileName(path) : MP3Player1->Mp3Open(path);
    if (error) {
        MsgBox("Error opening " + name + "." + NewLine + NumText(error.Number) + " - " +
               error.Description);
        RefreshFile1(); // the file may have gone meanwhile
        return;
    }
    if (wave)
        Wave1->setWaveCommand(Wave1->WaveState() == 2 ? 3 : 1);
    else if (MP3Player1->Mp3Paused())
        MP3Player1->Mp3Resume();
    else if (!MP3Player1->Mp3Playing())
        MP3Player1->Mp3Play();
}

// Off air the answer is false whatever the devices. On air, programme on "" and preview on ""
// gives true, while two different names give false.
bool frmAdd::PreviewGoesOnAir() const {
    // Outputs name their device, "" being the system default: two outputs left on the system
    // default sound on one device.
    const AudioEngine& engine = AudioEngine::Instance();
    return owner_->IsOnAir() &&
           engine.OutputDevice(AudioOutput::Preview) == engine.OutputDevice(AudioOutput::Programme);
}

// Stops both players, so it needs no record of which one is in use.
void frmAdd::cmdStop_Click() {
    Wave1->setWaveCommand(4);
    MP3Player1->Mp3Close();
}

void frmAdd::Wave1_WaveDone() {
    Wave1->setWaveFileName(QString());
}

// Deletes the file from disk, not just from the list, hence the full path in the question and No
// as its default.
void frmAdd::cmdDelete_Click() {
    const QString path = SelectedFile1Path();
    if (path.isEmpty())
        return;
    if (MsgBox("Delete file: " + path, vbYesNo | vbQuestion | vbDefaultButton2, "Confirm Delete") !=
        vbYes)
        return;
    // A previewed file is released before it goes.
    Wave1->setWaveFileName(QString());
    MP3Player1->Mp3Close();
    QFile file(path);
    if (!file.remove()) {
        // Asking whether the file still exists tells two failures apart: one that has already
        // vanished is reported as not found, any other with the system's own text.
        const bool gone = !QFileInfo::exists(path);
        MsgBox("Error deleting file!" + NewLine + "Error #" + NumText(gone ? 53 : 75) + NewLine +
                   (gone ? QString("File not found") : file.errorString()),
               vbExclamation);
    }
    // Runs after success and failure alike, so a file that someone else removed also leaves the
    // list.
    RefreshFile1();
}

// The owner's lists are written only here. In edit mode they are emptied first: 5 entries copied
// and 1 removed leave 4. In add mode the 5 entries stay and 2 collected files make 7, so a playing
// list is never cleared under the player.
void frmAdd::cmdDone_Click() {
    Wave1->setWaveFileName(QString());
    if (!addMode_) {
        mainList_->clear();
        mainListNoPath_->clear();
    }
    for (int i = 0; i < List1->count(); ++i) {
        const QString path = List1->item(i)->text();
        // Both of the owner's lists get their entry in the same pass, which keeps their rows in
        // step.
        mainList_->addItem(path);
        mainListNoPath_->addItem(FilePart(path));
    }
    // The save is requested after the lists are complete, so that it does not catch them half
    // filled.
    owner_->RequestAutoSave();
    accept();
}

void frmAdd::cmdCancel_Click() {
    reject();
}

void frmAdd::ShowLoudness(const QString& path) {
    loudnessOf_ = path;
    // The list edited plays on the programme output (the AutoCart list) or the carts output.
    const bool carts = owner_->EditedList() != 1;
    // The same file can get a different text for each output, so the edited list decides: list 1
    // passes false, any other number true.
    lblLoudness->setText(owner_->LoudnessTextFor(path, carts));
    connect(
        owner_->SoundAnalysis(), &AnalysisQueue::Ready, this,
        [this, carts](const QString& done) {
            if (done == loudnessOf_)
                lblLoudness->setText(owner_->LoudnessTextFor(done, carts));
        },
        Qt::UniqueConnection);
}
