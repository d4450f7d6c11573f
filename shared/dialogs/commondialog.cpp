#include "commondialog.h"

#include "helpwindow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

CommonDialogHandler& Handler() {
    static CommonDialogHandler handler;
    return handler;
}

// "Desc|pattern;pattern|Desc|pattern" as Qt name filters. Each filter keeps its description as
// shown ("All Files (*.*)"); the patterns go in the parentheses Qt reads, where "*.*" becomes
// "*" so that names without an extension are listed too.
QStringList NameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            if (p == "*.*")
                p = "*";
        }
        if (patterns.isEmpty())
            patterns << "*";
        result << parts[i] + " (" + patterns.join(u' ') + ")";
    }
    return result;
}

// The extension of the filter's one pattern ("acr" of "*.acr"), or "" when the filter is for
// all files or several kinds.
QString FilterExtension(const QString& filter, int index) {
    const QStringList parts = filter.split(u'|');
    const QString pattern = parts.value(2 * (index - 1) + 1).trimmed();
    if (!pattern.startsWith("*.") || pattern.contains(u';'))
        return QString();
    const QString ext = pattern.mid(2);
    if (ext.isEmpty() || ext.contains(u'*') || ext.contains(u'?') || ext.contains(u'.'))
        return QString();
    return ext;
}

// A saved name without an extension gets the chosen filter's, so that the file is listed by
// that filter afterwards.
QString WithExtension(const QString& path, const QString& ext) {
    const QFileInfo info(path);
    if (ext.isEmpty() || info.fileName().isEmpty() || info.fileName().contains(u'.'))
        return path;
    return path + u'.' + ext;
}

QString InitialDirectory(const CommonDialog& d) {
    if (!d.InitDir.isEmpty() && QFileInfo(d.InitDir).isDir())
        return d.InitDir;
    const QFileInfo name(d.FileName);
    if (!d.FileName.isEmpty() && name.isAbsolute() && QFileInfo(name.absolutePath()).isDir())
        return name.absolutePath();
    return QDir::currentPath();
}

// Runs the dialog; returns the chosen full path, or "" for a cancel.
QString RunDialog(CommonDialog& d, bool save) {
    QFileDialog dialog(d.owner());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setWindowTitle(!d.DialogTitle.isEmpty() ? d.DialogTitle
                          : save                   ? QString("Save As")
                                                   : QString("Open"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else
        dialog.setFileMode((d.Flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    if (save && !(d.Flags & cdlOFNOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (save) {
        // The dialog adds the extension itself, so that its overwrite question names the file
        // that will be written.
        dialog.setDefaultSuffix(FilterExtension(d.Filter, d.FilterIndex));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &d](const QString& shown) {
                             const QStringList all = NameFilters(d.Filter);
                             for (qsizetype i = 0; i < all.size(); ++i)
                                 if (all[i] == shown || all[i].startsWith(shown + " ("))
                                     dialog.setDefaultSuffix(FilterExtension(d.Filter, int(i) + 1));
                         });
    }
    dialog.setDirectory(InitialDirectory(d));
    const QStringList filters = NameFilters(d.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(d.FilterIndex - 1, filters.first()));
    }
    if (!d.FileName.isEmpty())
        dialog.selectFile(QFileInfo(d.FileName).isAbsolute() ? d.FileName
                                                             : QFileInfo(d.FileName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // With the details hidden the dialog reports the filter as shown, without its patterns.
    const QString shown = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == shown || filters[i].startsWith(shown + " (")) {
            d.FilterIndex = int(i) + 1;
            break;
        }
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

// The folder chooser. Unlike the file dialogs it is the desktop's own where there is one, so
// that the operator meets the chooser of every other program.
QString RunFolderDialog(const CommonDialog& d) {
    QFileDialog dialog(d.owner());
    dialog.setWindowTitle(d.DialogTitle);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(InitialDirectory(d));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

int Show(CommonDialog& d, bool save, bool folder = false) {
    d.ErrorDescription.clear();
    const QString chosen = Handler() ? Handler()(d, save)
                           : folder  ? RunFolderDialog(d)
                                     : RunDialog(d, save);
    if (folder && !chosen.isEmpty()) {
        d.FileName = chosen;
        return 0;
    }
    if (chosen.isEmpty()) {
        if (d.CancelError) {
            d.ErrorDescription = "Cancel was selected.";
            return cdlCancel;
        }
        d.FileName = "";
        return 0;
    }
    d.FileName = save ? WithExtension(chosen, FilterExtension(d.Filter, d.FilterIndex)) : chosen;
    return 0;
}

} // namespace

int CommonDialog::ShowOpen() {
    return Show(*this, false);
}

int CommonDialog::ShowSave() {
    return Show(*this, true);
}

int CommonDialog::ShowFolder() {
    return Show(*this, false, true);
}

void CommonDialog::ShowHelp() {
    ShowHelpFile(HelpFile, owner_);
}

void SetCommonDialogHandler(CommonDialogHandler handler) {
    Handler() = std::move(handler);
}
