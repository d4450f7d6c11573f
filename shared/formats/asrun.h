#pragma once
// The as-run log: one CSV file a day (asrun-YYYY-MM-DD.csv, RFC 4180, UTF-8, CR LF) beside the
// day log, one record for every file a run started or could not read, for reconciling what went
// to air with what was planned. The writer, the reader and a day's totals; no widgets.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

enum class AsRunEnd { Played, Skipped, Stopped, NotRead, OutputSilent };

struct AsRunEntry {
    QDateTime start, end;
    QString list;  // "autocart", "cart1".."cart3"
    int group = 0; // the AutoCart group; 0 for a cart
    QString path, title, artist;
    qint64 plannedMs = 0; // the file's measured length when the run started it
    qint64 playedMs = 0;  // how long it was on air, pauses left out
    AsRunEnd ended = AsRunEnd::Played;
};

// "played", "skipped", "stopped", "could not be read", "output silent".
QString AsRunEndText(AsRunEnd ended);

// "asrun-YYYY-MM-DD.csv".
QString AsRunFileName(const QDate& day);

// The first row of every file.
extern const QByteArray AsRunHeader;

// One record, CR LF included: times as "yyyy-MM-dd HH:mm:ss.zzz", lengths as "H:MM:SS.zzz", the
// group empty for a cart; fields holding a comma, a quote or a line break quoted.
QByteArray AsRunRecord(const AsRunEntry& entry);

// Appends the entry to the file of the day it started, with the header row first when the file
// is new, making logDir (one level) when it is missing. False when it cannot be written.
bool AppendAsRun(const QString& logDir, const AsRunEntry& entry);

struct AsRunFile {
    bool ok = false; // the file was read
    QString error;   // why not
    QList<AsRunEntry> entries;
    int badRecords = 0; // records that could not be understood (skipped)
};
// Reads a file the writer made (a header row is skipped; a record cut short by a crash counts
// as bad).
AsRunFile ReadAsRun(const QString& path);

// A day's totals: for each list (in the order they first appear) its records, planned and played
// time; the records by how they ended; and the whole day.
struct AsRunTotals {
    struct List {
        QString list;
        int records = 0;
        qint64 plannedMs = 0, playedMs = 0;
    };
    QList<List> lists;
    int ended[5] = {}; // indexed by AsRunEnd
    int records = 0;
    qint64 plannedMs = 0, playedMs = 0;
};
AsRunTotals TotalAsRun(const QList<AsRunEntry>& entries);

// A length as the log writes it: "H:MM:SS.zzz".
QString AsRunLengthText(qint64 ms);

// The times of one file from start to end of an entry, told by the run: Start when a file goes
// on air, End when it ends however it ends, NotRead for an entry that could not be read at all.
class AsRunRecorder {
public:
    // Where the records go; nothing is written while it is empty.
    QString logDir;
    // Asked at the start and at the end of a file: while true, no one hears it.
    std::function<bool()> outputSilent;
    // Where the file writes go (a worker thread, in order); without it they are made at once.
    std::function<void(std::function<void()>)> defer;

    void Start(const QString& list, int group, const QString& path, qint64 plannedMs);
    void SetPaused(bool paused);
    // Writes the record of the file that plays, if any.
    void End(AsRunEnd ended);
    void NotRead(const QString& list, int group, const QString& path);

private:
    bool silentNow() const { return outputSilent && outputSilent(); }
    void write(AsRunEntry entry) const;

    bool playing_ = false;
    bool silent_ = false;
    AsRunEntry current_;
    QDateTime pausedAt_; // valid while paused
    qint64 pausedMs_ = 0;
};
