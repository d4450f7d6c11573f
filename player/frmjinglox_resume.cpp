// Playback status saves during AutoCart runs, and AutoResume after an abnormal end.
#include "frmjinglox.h"

#include "autocart.h"
#include "clock.h"
#include "deck.h"
#include "events.h"
#include "global.h"
#include "lengths.h"
#include "msgbox.h"
#include "playlog.h"
#include "resumepoint.h"
#include "resumestatus.h"
#include "settings.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <algorithm>

namespace {

const QString Section = QStringLiteral("AutoResume");

} // namespace

void frmJinglox::tmrAutoResume_Timer() {
    deck->SaveResumeStatus();
}

void frmJinglox::AutoResume() {
    DoEvents();
    ResumeSettings s;
    s.AutoResume = ReadINI(IniFile, "AutoRecover", "AutoResume", "0") == "1";
    if (!s.AutoResume)
        return; // a stale resume file must not start playback with recovery switched off
    s.StartAtLast = ReadINI(IniFile, "AutoRecover", "Start At Last", "0") == "1";
    s.IgnoreTime = ReadINI(IniFile, "AutoRecover", "Ignore Time", "");
    s.DownTooLong = ReadINI(IniFile, "AutoRecover", "DownTooLong", "1");
    s.AutoSequence = chkAutoSeq->isChecked();

    ResumeStatus status;
    const QString timeStamp = ReadINI(deck->ResumeFile, Section, "TimeStamp", "");
    status.ListIndex = int(Val(ReadINI(deck->ResumeFile, Section, "ListIndex", "")));
    status.PositionMs = qint64(Val(ReadINI(deck->ResumeFile, Section, "Position", "")));
    status.GroupNum = int(Val(ReadINI(deck->ResumeFile, Section, "GroupNum", "")));
    const QString file = ReadINI(deck->ResumeFile, Section, "AutoCartFile", "");

    const bool sameFile = AutoCartLoaded && !file.isEmpty() && file == AutoCartFile;
    QStringList list;
    for (int i = 0; i < lstAutoCart->count(); ++i)
        list << lstAutoCart->item(i)->text();
    // The layout is saved a second after a group change, the status at once: after a crash in
    // that second the restored list still holds the group before. The status's own group is
    // then the list it speaks of.
    int statusGroup = 0;
    if (sameFile && status.GroupNum >= 1 && status.GroupNum != CurrentGroup) {
        const GroupReadResult group = ReadAutoCartGroup(AutoCartFile, status.GroupNum);
        if (group.Status == GroupReadResult::Found) {
            list = group.Entries;
            statusGroup = status.GroupNum;
        }
    }

    // The following groups are those of the file the status was saved for, whichever file the
    // restored layout names: that is the programme that was on air. Another file is taken only
    // when it is an AutoCart file, as loading one would.
    std::optional<QStringList> lines;
    if (s.AutoSequence && !file.isEmpty() && (sameFile || FileHasPlayerHeader(file))) {
        QString text;
        if (ReadAutoCartText(file, &text))
            lines = SplitAutoCartText(text);
    }

    // The downtime is counted in time on air: a file with cue points plays from its first sound
    // to its last, so lengths are those on air and positions are counted from the first sound.
    const auto cueIn = [this](const QString& path) { return qint64(PlanFor(path).StartMs); };
    if (status.ListIndex >= 0 && status.ListIndex < list.size())
        status.PositionMs = std::max<qint64>(status.PositionMs - cueIn(list[status.ListIndex]), 0);
    ResumePoint p = FindResumePoint(s, status, SecondsSinceTimeStamp(timeStamp, Now()), list, lines,
                                    [this](const QString& path) { return PlayingLengthMs(path); });
    if (statusGroup && p.Action == ResumeAction::InList) {
        p.Action = ResumeAction::InGroup;
        p.Group = statusGroup;
    }
    if (p.LogDowntime)
        WriteLogEntry(LogDir, "Autoresume - System has been down for " + FormatTime(p.DownSeconds),
                      5);
    for (int i = 0; i < p.InvalidHeaders; ++i)
        MsgBox("Invalid ACR File!!!", vbCritical, "File Error");

    switch (p.Action) {
    case ResumeAction::Nothing:
        return;
    case ResumeAction::Stop:
        WriteLogEntry(LogDir, "Downtime exceeded remaining play time - Play stopped.", 5);
        return;
    case ResumeAction::StartOver:
        // With an AutoCart file the programme starts again at its group 1; without one, the
        // restored list starts again from its top.
        if (AutoCartLoaded) {
            CurrentGroup = 0;
            deck->Resuming = true; // keeps the loader from asking for a run of its own
            LoadNextGroup();
            deck->Resuming = false;
        }
        Button1();
        return;
    case ResumeAction::InGroup:
        deck->Resuming = true;
        if (!sameFile) {
            // The found group is one of the status's file, which is loaded in place of the one
            // the layout named.
            AutoCartFile = file;
            AutoCartFileSize = QFileInfo(file).size();
            AutoCartLoaded = true;
            lblFileName->setText(file);
            lblFileName->setToolTip(file);
        }
        CurrentGroup = p.Group - 1;
        LoadNextGroup();
        if (!sameFile)
            RefreshGroupCbo();
        break;
    case ResumeAction::InList:
        deck->Resuming = true;
        break;
    }
    // An entry the restored list does not hold is nothing to resume.
    if (p.Entry >= lstAutoCart->count()) {
        deck->Resuming = false;
        return;
    }
    p.PositionMs += qint32(cueIn(lstAutoCart->item(p.Entry)->text()));
    lstAutoCart->setCurrentRow(p.Entry);
    lstAutoCartNoPath->setCurrentRow(p.Entry);
    // The status now describes the resume point itself, so that a second crash before the next
    // timed save counts from here rather than from a point the programme has left.
    // After the deck's own status writes, which would otherwise put back what they read before.
    deck->FinishWrites();
    const QString failed =
        WriteResumeKeys(deck->ResumeFile, {{"TimeStamp", ResumeTimeStampText(Now())},
                                           {"ListIndex", NumText(p.Entry)},
                                           {"Position", NumText(p.PositionMs)},
                                           {"AutoCartFile", AutoCartFile},
                                           {"GroupNum", NumText(CurrentGroup)},
                                           {"RecoverPosition", NumText(p.PositionMs)}});
    if (!failed.isEmpty())
        MsgBox(failed);
    Button1(); // the run clears deck->Resuming, also when it found nothing to play
}
