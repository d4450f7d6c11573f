// The "Sound" block of the preferences: loudness targets, cue points, segue and the silence
// alarm ([Sound] of Jinglox.ini), in force for the next file that starts.
#include "frmjinglox.h"
#include "frmprefs.h"
#include "soundsettings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {
// The range and the single decimal bind loaded values as well as typed ones, because setValue
// clamps and rounds: a stored -75 in a box from -70 to 0 shows as -70, and saving then hands over
// -70. The box has no parent until it is added to the group box's layout.
QDoubleSpinBox* Figure(double lo, double hi, double step, const QString& unit) {
    auto* box = new QDoubleSpinBox;
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setDecimals(1);
    box->setSuffix(" " + unit);
    return box;
}
} // namespace

// Creates the controls that LoadSoundBlock and SaveSoundBlock work on; their pointers are null
// until then, so this must run before either. The group box is returned without a parent, for the
// caller to place.
QWidget* frmPrefs::MakeSoundBlock() {
    auto* box = new QGroupBox("Sound");
    auto* grid = new QGridLayout(box);
    chkLoudness = new QCheckBox("Loudness normalisation");
    spnProgrammeTarget = Figure(-70, 0, 0.5, "LUFS");
    spnCartsTarget = Figure(-70, 0, 0.5, "LUFS");
    spnTruePeakCeiling = Figure(-20, 0, 0.5, "dBTP");
    chkCuePoints = new QCheckBox("Cue points: skip silence at the ends");
    chkSegue = new QCheckBox("Segue into the next file");
    spnSegueOverlap = Figure(0, 30, 0.5, "s");
    spnSilenceThreshold = Figure(-120, 0, 1, "dBFS");
    spnSilenceTime = Figure(1, 3600, 1, "s");
    chkSkipOnSilence = new QCheckBox("Skip to the next entry on silence");
    int row = 0;
    // Captures row by reference and advances it only with the field, so a caption and its field
    // share a row and the next control goes below them.
    auto addRow = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    };
    grid->addWidget(chkLoudness, row++, 0, 1, 2);
    addRow("Programme target:", spnProgrammeTarget);
    addRow("Carts target:", spnCartsTarget);
    addRow("True-peak ceiling:", spnTruePeakCeiling);
    grid->addWidget(chkCuePoints, row++, 0, 1, 2);
    grid->addWidget(chkSegue, row++, 0, 1, 2);
    addRow("Longest segue overlap:", spnSegueOverlap);
    addRow("Silence below:", spnSilenceThreshold);
    addRow("Silence alarm after:", spnSilenceTime);
    grid->addWidget(chkSkipOnSilence, row++, 0, 1, 2);
    // Rows 0 to 9 are filled by now, so this stretches the empty row 10, which takes the spare
    // height and keeps the controls together at the top.
    grid->setRowStretch(row, 1);
    return box;
}

void frmPrefs::LoadSoundBlock() {
    const SoundSettings s = ReadSoundSettings(owner_->SettingsFile());
    chkLoudness->setChecked(s.Loudness);
    spnProgrammeTarget->setValue(s.ProgrammeTargetLufs);
    spnCartsTarget->setValue(s.CartsTargetLufs);
    spnTruePeakCeiling->setValue(s.TruePeakCeilingDbtp);
    chkCuePoints->setChecked(s.CuePoints);
    chkSegue->setChecked(s.Segue);
    spnSegueOverlap->setValue(s.SegueOverlapSeconds);
    spnSilenceThreshold->setValue(s.SilenceThresholdDbfs);
    spnSilenceTime->setValue(s.SilenceSeconds);
    chkSkipOnSilence->setChecked(s.SkipOnSilence);
}

// Starts from the defaults of SoundSettings, not from the stored values: a member added there
// needs a line here and in LoadSoundBlock, or saving hands over its default.
void frmPrefs::SaveSoundBlock() {
    SoundSettings s;
    s.Loudness = chkLoudness->isChecked();
    s.ProgrammeTargetLufs = spnProgrammeTarget->value();
    s.CartsTargetLufs = spnCartsTarget->value();
    s.TruePeakCeilingDbtp = spnTruePeakCeiling->value();
    s.CuePoints = chkCuePoints->isChecked();
    s.Segue = chkSegue->isChecked();
    s.SegueOverlapSeconds = spnSegueOverlap->value();
    s.SilenceThresholdDbfs = spnSilenceThreshold->value();
    s.SilenceSeconds = spnSilenceTime->value();
    s.SkipOnSilence = chkSkipOnSilence->isChecked();
    WriteSoundSettings(owner_->SettingsFile(), s);
    owner_->ApplySoundSettings();
}
