// Message boxes, the open/save dialog, the directory chooser and the help window.
#include "commondialog.h"
#include "global.h"
#include "helpwindow.h"
#include "msgbox.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs action on the next modal widget of type T once it is shown.
template <typename T> void OnModal(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// Everything written to stderr while fn runs.
QString CaptureStderr(const std::function<void()>& fn) {
    const QString path = TempDir() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "w");
    dup2(fileno(f), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    return QString::fromLocal8Bit(ReadBytes(path));
}

} // namespace

TEST(MsgBox, HandlerGetsTextStyleTitle) {
    ScriptedBoxes boxes;
    boxes.expect("Save changes?", vbNo, "Sequara", vbYesNo + vbQuestion);
    EXPECT_EQ(MsgBox("Save changes?", vbYesNo + vbQuestion, "Sequara"), vbNo);
}

// The command-line tool prints the text and takes the default button.
TEST(MsgBox, ConsoleAnswersDefaultButton) {
    SetMsgBoxConsole(true);
    int a = 0, b = 0, c = 0;
    const QString out = CaptureStderr([&] {
        a = MsgBox("Overwrite?", vbYesNo + vbDefaultButton2, "acrtool");
        b = MsgBox("Go on?", vbOKCancel);
        c = MsgBox("Done", vbOKOnly + vbInformation, "T");
    });
    SetMsgBoxConsole(false);
    EXPECT_EQ(a, vbNo);
    EXPECT_EQ(b, vbOK);
    EXPECT_EQ(c, vbOK);
    EXPECT_TRUE(out.contains("acrtool: Overwrite?")) << out.toStdString();
    EXPECT_TRUE(out.contains("T: Done")) << out.toStdString();
}

// The real box: buttons, icon and default button from the style; the title defaults to the
// application's name; the button clicked is the answer.
TEST(MsgBox, WindowFromStyle) {
    QGuiApplication::setApplicationDisplayName("Jinglox");
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool defaultIsNo = false;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    EXPECT_EQ(MsgBox("Really?", vbYesNoCancel + vbQuestion + vbDefaultButton2), vbYes);
    EXPECT_EQ(title, "Jinglox");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_TRUE(defaultIsNo);

    OnModal<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(MsgBox("Stopped", vbOKOnly + vbExclamation, "Title"), vbOK);
    EXPECT_EQ(icon, QMessageBox::Warning);
}

// A box without a Cancel button and with more than one button cannot be escaped: Esc and the
// window's close button leave it open until the operator answers ("Save your changes?" must
// never be answered No by an Esc).
TEST(MsgBox, YesNoIgnoresEscapeAndClose) {
    for (int style : {int(vbYesNo), vbYesNo + vbQuestion + vbDefaultButton2}) {
        bool openAfterEscape = false, openAfterClose = false;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            QTest::keyClick(box->defaultButton(), Qt::Key_Escape); // reaches the box from there
            openAfterEscape = box->isVisible();
            box->close();
            openAfterClose = box->isVisible();
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        EXPECT_EQ(MsgBox("Do you want to save your changes?", style), vbYes) << style;
        EXPECT_TRUE(openAfterEscape) << style;
        EXPECT_TRUE(openAfterClose) << style;
    }
}

// On air, a warning or error box with only OK is shown and left to the operator while the caller
// goes on; a second of the same text does not open beside it. Questions and information boxes
// still wait for their answer.
TEST(MsgBox, OnAirWarningsDoNotWait) {
    auto openBoxes = [](const QString& text) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->isVisible() && box->text() == text && !box->isModal())
                ++n;
        return n;
    };
    SetMsgBoxOnAir([] { return true; });
    for (int style : {int(vbOKOnly), int(vbExclamation), int(vbCritical)}) {
        const QString text = "Disk full " + QString::number(style);
        EXPECT_EQ(MsgBox(text, style), vbOK);
        EXPECT_EQ(MsgBox(text, style), vbOK);
        EXPECT_EQ(openBoxes(text), 1) << style;
    }
    for (int style : {int(vbInformation), vbYesNo + vbQuestion}) {
        bool waited = false;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            waited = true;
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        });
        MsgBox("Asked", style);
        EXPECT_TRUE(waited) << style;
    }
    SetMsgBoxOnAir({});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w))
            w->close();
}

// A cancel keeps the caller's Flags and gives no directory.
TEST(ChooseDirectory, CancelKeepsFlags) {
    CommonDialog dialog;
    dialog.Flags = 0x1002;
    ScriptedDialogs dialogs;
    dialogs.answer("");
    EXPECT_EQ(ChooseDirectory(dialog, "/tmp"), "");
    EXPECT_EQ(dialog.Flags, 0x1002);
    EXPECT_EQ(dialogs.titles, QStringList{"Select Directory"});
}

TEST(ChooseDirectory, ConfirmedChoiceGivesDirectoryWithSeparator) {
    const QString d = TempDir() + "/Spots";
    QDir().mkpath(d);
    CommonDialog dialog;
    dialog.Flags = 2;
    dialog.DialogTitle = "Open AutoCart File";
    QString initDir, title;
    SetCommonDialogHandler([&](const CommonDialog& shown, bool save) {
        EXPECT_FALSE(save);
        initDir = shown.InitDir;
        title = shown.DialogTitle;
        return d;
    });
    const QString chosen = ChooseDirectory(dialog, d);
    SetCommonDialogHandler({});
    EXPECT_EQ(chosen, d + "/");
    EXPECT_EQ(initDir, d);
    EXPECT_EQ(title, "Select Directory");
    // The caller's own settings of the dialog are left as they were.
    EXPECT_EQ(dialog.Flags, 2);
    EXPECT_EQ(dialog.DialogTitle, "Open AutoCart File");
    EXPECT_FALSE(dialog.CancelError);
    EXPECT_EQ(dialog.FileName, "");
}

// The real chooser lists folders only, opens at the initial directory, and takes a folder whose
// path the operator types.
TEST(ChooseDirectory, RealChooserTakesATypedFolder) {
    const QString d = TempDir();
    QDir().mkpath(d + "/Jingles");
    WriteBytes(d + "/a.wav", "x");
    CommonDialog dialog;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString shownDir;
    OnModal<QFileDialog>([&](QFileDialog* fd) {
        mode = fd->fileMode();
        shownDir = fd->directory().absolutePath();
        auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(d + "/Jingles");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(ChooseDirectory(dialog, d), d + "/Jingles/");
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_EQ(shownDir, d);
}

TEST(CommonDialog, RealDialogFiltersAndCancel) {
    const QString d = TempDir();
    WriteBytes(d + "/x.ACR", "x");
    CommonDialog dialog;
    dialog.CancelError = true;
    dialog.InitDir = d;
    dialog.Filter = "AutoCart Files (*.acr)|*.acr|All Files (*.*)|*.*";
    dialog.FilterIndex = 2;
    dialog.FileName = "old.acr";
    QStringList filters;
    QString selected, title;
    OnModal<QFileDialog>([&](QFileDialog* fd) {
        filters = fd->nameFilters();
        selected = fd->selectedNameFilter();
        title = fd->windowTitle();
        fd->reject();
    });
    EXPECT_EQ(dialog.ShowOpen(), cdlCancel);
    EXPECT_EQ(filters, QStringList({"AutoCart Files (*.acr) (*.acr)", "All Files (*.*) (*)"}));
    EXPECT_EQ(selected.toStdString(), "All Files (*.*)");
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(dialog.FileName, "old.acr");

    // Without CancelError a cancel is no error and empties FileName.
    dialog.CancelError = false;
    OnModal<QFileDialog>([](QFileDialog* fd) { fd->reject(); });
    EXPECT_EQ(dialog.ShowSave(), 0);
    EXPECT_EQ(dialog.FileName, "");

    // A save gives the full path of the typed name and the filter shown.
    dialog.FilterIndex = 1;
    OnModal<QFileDialog>([](QFileDialog* fd) {
        QLineEdit* edit = fd->findChild<QLineEdit*>("fileNameEdit");
        edit->setText("new.acr");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.ShowSave(), 0);
    EXPECT_EQ(dialog.FileName, d + "/new.acr");
    EXPECT_EQ(dialog.FilterIndex, 1);
}

// A saved name without an extension gets the chosen filter's, so that the file is listed by
// that filter when it is opened again; a name with one, or the all-files filter, stays as typed.
TEST(CommonDialog, SaveAddsTheFilterExtension) {
    const QString d = TempDir();
    CommonDialog dialog;
    dialog.InitDir = d;
    dialog.Filter = "Layout Files (*.lyt)|*.lyt|All Files (*.*)|*.*";
    struct Case {
        QString typed;
        int filter;
        QString saved;
    } cases[] = {
        {"morning layout", 1, "morning layout.lyt"},
        {"Morning.LYT", 1, "Morning.LYT"},
        {"notes.txt", 1, "notes.txt"},
        {"notes", 2, "notes"},
    };
    for (const Case& c : cases) {
        dialog.FilterIndex = c.filter;
        // The real dialog, with the name typed as an operator would.
        OnModal<QFileDialog>([&](QFileDialog* fd) {
            QLineEdit* edit = fd->findChild<QLineEdit*>("fileNameEdit");
            edit->setText(c.typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        EXPECT_EQ(dialog.ShowSave(), 0);
        EXPECT_EQ(dialog.FileName, d + "/" + c.saved) << qPrintable(c.typed);
        // A scripted answer goes through the same rule; an open dialog never adds anything.
        SetCommonDialogHandler([&](const CommonDialog&, bool) { return d + "/" + c.typed; });
        EXPECT_EQ(dialog.ShowSave(), 0);
        EXPECT_EQ(dialog.FileName, d + "/" + c.saved) << qPrintable(c.typed);
        EXPECT_EQ(dialog.ShowOpen(), 0);
        EXPECT_EQ(dialog.FileName, d + "/" + c.typed) << qPrintable(c.typed);
        SetCommonDialogHandler({});
    }
}

TEST(HelpWindow, ShowsHtmlFileOnceAndReportsMissing) {
    const QString file = TempDir() + "/Jinglox.hlp";
    WriteBytes(file, "<html><head><title>Jinglox Help</title></head><body><h1>Contents</h1>"
                     "</body></html>");
    QWidget owner;
    CommonDialog dialog(&owner);
    dialog.HelpFile = file;
    dialog.HelpCommand = 3;
    dialog.ShowHelp();
    dialog.ShowHelp();
    const QList<QTextBrowser*> windows = owner.findChildren<QTextBrowser*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[0]->toPlainText().contains("Contents"));
    EXPECT_EQ(windows[0]->windowTitle(), "Jinglox Help");

    ScriptedBoxes boxes;
    boxes.expect("The help file " + file + ".gone cannot be found.", vbOK, QString(),
                 vbExclamation);
    ShowHelpFile(file + ".gone", &owner);
}
