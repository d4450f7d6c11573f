#include "frmjinglox.h"

#include "deck.h"

#include "clock.h"
#include "events.h"
#include "global.h"
#include "lengths.h"
#include "listrows.h"
#include "msgbox.h"
#include "settings.h"
#include "textcodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace {
const QString kLayoutFilter = "Layout Files (*.lyt)|*.lyt|All Files (*.*)|*.*";
const QString kNotWhilePlaying = "You can't do this while Jinglox is playing!";
// Larger files are no layout; reading them whole would only exhaust the memory.
constexpr qint64 kMaxLayoutBytes = 256 * 1024 * 1024;

const char* const kListSections[4] = {"AutoCart", "Cart1", "Cart2", "Cart3"};

bool IsProfileBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView TrimProfileBlanks(QStringView s) {
    while (!s.isEmpty() && IsProfileBlank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && IsProfileBlank(s.back()))
        s.chop(1);
    return s;
}

// The layout's values, read in one pass with the settings store's rules: the first section of a
// name and its first key of a name win, names match without regard to case. Each key line is
// handed to the store's own reader, so that trimming, quotes and the length limit are its own.
class LayoutValues {
public:
    explicit LayoutValues(const QByteArray& bytes) {
        const QString text = DecodeText(bytes);
        QHash<QString, QString>* section = nullptr;
        qsizetype pos = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
        while (pos < text.size()) {
            qsizetype end = pos;
            while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            readLine(QStringView(text).mid(pos, end - pos), section);
            pos = end;
            if (pos < text.size())
                pos +=
                    (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n') ? 2 : 1;
        }
    }

    QString value(const QString& section, const QString& key, const QString& def) const {
        const auto s = sections_.constFind(section.toCaseFolded());
        if (s == sections_.constEnd())
            return def;
        return s->value(key.toCaseFolded(), def);
    }

private:
    void readLine(QStringView line, QHash<QString, QString>*& section) {
        qsizetype first = 0;
        while (first < line.size() && IsProfileBlank(line[first]))
            ++first;
        if (first == line.size() || line[first] == u';')
            return;
        if (line[first] == u'[') {
            const qsizetype close = line.lastIndexOf(u']') + 1;
            if (close > first + 1) {
                const QString folded = TrimProfileBlanks(line.mid(first + 1, close - first - 2))
                                           .toString()
                                           .toCaseFolded();
                // A later section of a name already seen is not read.
                section = sections_.contains(folded) ? nullptr : &sections_[folded];
                return;
            }
            return;
        }
        const qsizetype eq = line.indexOf(u'=', first);
        if (section == nullptr || eq < 0)
            return;
        const QString key = TrimProfileBlanks(line.mid(first, eq - first)).toString();
        const QString folded = key.toCaseFolded();
        if (section->contains(folded))
            return;
        const QByteArray one = "[s]\r\n" + line.toString().toUtf8();
        section->insert(folded, ProfileGetString(one, "s", key, QString()));
    }

    QHash<QString, QHash<QString, QString>> sections_;
};

// "key=value" and CR LF, as the settings store writes a new key.
void AppendKey(QByteArray& out, const QString& key, const QString& value, bool* refused) {
    if (value.contains(u'\r') || value.contains(u'\n')) {
        *refused = true; // it would plant keys of its own in the file
        return;
    }
    out += (key + "=" + value).toUtf8() + "\r\n";
}
} // namespace

void frmJinglox::LoadLayout(const QString& path) {
    QByteArray bytes;
    QFile f(path);
    if (QFileInfo(path).isFile() && QFileInfo(path).size() <= kMaxLayoutBytes &&
        f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    f.close();
    // Read once: an autosave that runs while the lists are measured cannot change what loads.
    const LayoutValues layout(bytes);

    const QString type = layout.value("Header", "Type", QString()).toUpper();
    if (type != "JINGLOX LAYOUT FILE" && type != "RUNPLEX LAYOUT FILE") {
        MsgBox("Not a valid Layout File!", vbExclamation);
        return;
    }

    ClearAll();

    // All four lists are filled before anything lets other events run, so that an autosave in
    // between never writes a half-restored set-up.
    const QString acFile = layout.value("AutoCart", "FileName", QString());
    const bool withFile = !acFile.isEmpty() && FileExists(acFile);
    const QString groupText = layout.value("AutoCart", "Group Number", QString()).trimmed();
    if (withFile) {
        AutoCartLoaded = true;
        AutoCartFile = acFile;
        AutoCartFileSize = QFileInfo(acFile).size();
        lblFileName->setText(acFile);
        lblFileName->setToolTip(acFile);
    }
    chkAutoSeq->setChecked(layout.value("Options", "AutoSequence", QString()) == "True");

    QListWidget* full[4] = {lstAutoCart, lstCart1, lstCart2, lstCart3};
    QListWidget* twins[4] = {lstAutoCartNoPath, lstCart1NoPath, lstCart2NoPath, lstCart3NoPath};
    for (int l = 0; l < 4; ++l) {
        QStringList paths, names;
        for (int i = 0;; ++i) {
            const QString v = layout.value(kListSections[l], "File" + QString::number(i), {});
            if (v.isEmpty())
                break;
            paths << v;
            names << FilePart(v);
        }
        full[l]->addItems(paths);
        twins[l]->addItems(names);
    }

    if (withFile) {
        // The group is set before the selector's refresh lets other events (an autosave) run.
        if (!groupText.isEmpty()) {
            const double g = RoundHalfEven(Val(groupText));
            if (g >= -32768 && g <= 32767)
                CurrentGroup = int(g);
        }
        RefreshGroupCbo();
        if (!groupText.isEmpty())
            SetGroupText(groupText);
    }

    qint64* totals[4] = {&AutoCartTotal, &Cart1Total, &Cart2Total, &Cart3Total};
    QLabel* labels[4] = {lblAutoCartTotal, lblCart1Total, lblCart2Total, lblCart3Total};
    for (int l = 0; l < 4; ++l) {
        *totals[l] = OnAirTotalMs(Rows(full[l], full[l]->count()));
        labels[l]->setText(FormatTime(*totals[l] / 1000.0));
    }
    // A layout without the section leaves the monitor as it is.
    PlaceMonitor([&layout](const QString& key) { return layout.value("Monitor", key, {}); });

    RequestAutoSave();
}

void frmJinglox::SaveLayout(const QString& path) {
    // The whole file is built here and replaces the old one in one step, so that a crash or a
    // power cut leaves either the old layout or the new one, never a part.
    QByteArray out;
    bool refused = false;
    out += "[Header]\r\n";
    AppendKey(out, "Type", "Jinglox Layout File", &refused);
    AppendKey(out, "FileName", path, &refused);
    AppendKey(out, "TimeStamp", Now().toString("yyyy-MM-dd HH:mm:ss"), &refused);

    QListWidget* lists[4] = {lstAutoCart, lstCart1, lstCart2, lstCart3};
    for (int l = 0; l < 4; ++l) {
        QByteArray section;
        if (l == 0 && AutoCartLoaded) {
            AppendKey(section, "FileName", AutoCartFile, &refused);
            AppendKey(section, "Group Number", QString::number(CurrentGroup), &refused);
        }
        for (int i = 0; i < lists[l]->count(); ++i)
            AppendKey(section, "File" + QString::number(i), lists[l]->item(i)->text(), &refused);
        if (!section.isEmpty())
            out += "[" + QByteArray(kListSections[l]) + "]\r\n" + section;
    }
    out += "[Options]\r\n";
    AppendKey(out, "AutoSequence", chkAutoSeq->isChecked() ? "True" : "False", &refused);
    out += MonitorLayoutSection();

    QString error;
    if (!WriteFileAtomic(path, out, &error))
        MsgBox(IniWriteFailureText(path, error), vbOKOnly);
    else if (refused)
        MsgBox(IniWriteFailureText(path, "A value or name holds a line break"), vbOKOnly);
}

void frmJinglox::mnuLoadLayout_Click() {
    if (!deck->PlayingList.isEmpty()) {
        MsgBox(kNotWhilePlaying + NewLine + "Try again when it is not playing.", vbInformation);
        return;
    }
    CMDialog1.InitDir = AppDir;
    CMDialog1.Filter = kLayoutFilter;
    CMDialog1.FilterIndex = 1;
    CMDialog1.DialogTitle = "Load Layout File";
    CMDialog1.FileName.clear();
    if (CMDialog1.ShowOpen() != 0 || CMDialog1.FileName.isEmpty())
        return;
    LoadLayout(CMDialog1.FileName);
}

void frmJinglox::mnuSaveLayout_Click() {
    CMDialog1.InitDir = AppDir;
    CMDialog1.Filter = kLayoutFilter;
    CMDialog1.FilterIndex = 1;
    CMDialog1.DialogTitle = "Save Layout";
    CMDialog1.FileName.clear();
    if (CMDialog1.ShowSave() != 0 || CMDialog1.FileName.isEmpty())
        return;
    SaveLayout(CMDialog1.FileName);
}

void frmJinglox::mnuClearLayout_Click() {
    if (!deck->PlayingList.isEmpty()) {
        MsgBox(kNotWhilePlaying + NewLine + "Try again when it is not playing.", vbInformation);
        return;
    }
    if (MsgBox("Clear Layout - Are you sure?", vbYesNo | vbQuestion | vbDefaultButton2,
               "Clear Layout") == vbYes)
        ClearAll();
}

void frmJinglox::RequestAutoSave() {
    // A request while one is pending is covered by that save.
    if (!Exiting && !tmrAutoSave->isActive())
        tmrAutoSave->start();
}

void frmJinglox::tmrAutoSave_Timer() {
    if (Exiting)
        return;
    if (AutoCartLoaded) {
        // An edit of the loaded file in the editor reaches the group selector here. A file that
        // has gone keeps the selector as it is; the layout is saved all the same.
        QFileInfo fi(AutoCartFile);
        if (fi.exists() && fi.size() != AutoCartFileSize) {
            RefreshGroupCbo();
            AutoCartFileSize = fi.size();
        }
    }
    DoEvents();
    if (Exiting)
        return;
    SaveLayout(AutoSaveLayoutFile);
    tmrAutoSave->stop();
}
