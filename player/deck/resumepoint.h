#pragma once
// Where an interrupted AutoCart programme would be now: the file and the position that would be
// playing after a downtime, found from the last saved playback status and the lengths of the
// files that follow it. Values in, values out; the window reads the files and acts on the result.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The TimeStamp text of the resume file; reads back to the second in any locale.
QString ResumeTimeStampText(const QDateTime& t);
// Whole seconds from a TimeStamp text to now; nothing when the text is not such a date.
std::optional<qint64> SecondsSinceTimeStamp(const QString& timeStamp, const QDateTime& now);

// The [AutoRecover] settings as the player reads them when it starts.
struct ResumeSettings {
    bool AutoResume = false;  // "1"
    bool StartAtLast = false; // "1"
    QString IgnoreTime;       // minutes; empty turns the short-downtime test off
    QString DownTooLong = "1";
    bool AutoSequence = false; // the restored AutoSequence tick
};

// What the last status save left in the resume file.
struct ResumeStatus {
    int ListIndex = 0;
    qint64 PositionMs = 0;
    int GroupNum = 0;
};

enum class ResumeAction {
    Nothing,   // play nothing
    InList,    // entry Entry of the restored list at PositionMs
    InGroup,   // entry Entry of group Group of the AutoCart file at PositionMs
    Stop,      // downtime longer than everything left, operator chose to stop
    StartOver, // downtime longer than everything left, start again at group 1
};

struct ResumePoint {
    ResumeAction Action = ResumeAction::Nothing;
    int Entry = 0;
    int Group = 0;
    qint32 PositionMs = 0;
    bool LogDowntime = false; // the downtime line belongs in the day log
    qint64 DownSeconds = 0;   // the downtime as logged
    int InvalidHeaders = 0;   // group lines of a bad length met in the AutoCart file
};

// Length of a file in milliseconds (0 when missing or not measurable).
using FileLengthMs = std::function<qint64(const QString& path)>;

// downSeconds: nothing when the TimeStamp could not be read. list: the restored AutoCart list.
// autoCartLines: the lines of the loaded AutoCart file, nothing when it cannot be read; only
// used when the list is exhausted under AutoSequence.
ResumePoint FindResumePoint(const ResumeSettings& settings, const ResumeStatus& status,
                            std::optional<qint64> downSeconds, const QStringList& list,
                            const std::optional<QStringList>& autoCartLines,
                            const FileLengthMs& lengthMs);
