#pragma once
// The figures of files already analysed, kept in one file in the program directory (never beside
// the audio). An entry holds for a file only while its path, size and modification time are as
// they were when it was measured, so an edited file is measured again. The file is a cache: it
// may be deleted at any time, and one that cannot be read is taken as empty. Another program
// (acrtool analyse overnight, the editor) may fill the file while this one runs: a file not
// found here is looked for again in the file once it has changed.
#include "analysis.h"

#include <QHash>
#include <QString>
#include <mutex>

// What tells one version of a file from another: its size and time of change, as the disk told
// them when asked (size -1: the file was not there).
struct FileStamp {
    qint64 size = -1, modified = 0;
    bool operator==(const FileStamp&) const = default;
};

class AnalysisCache {
public:
    // The stamp of the file at path now (a stat of it: on a slow share, not on a window's
    // thread).
    static FileStamp StampOf(const QString& path);

    // The cache file of the program directory.
    static QString DefaultPath();

    explicit AnalysisCache(const QString& file = DefaultPath());

    // The figures of the file at path as it is now on disk; false when it is not in the cache
    // or has changed since.
    bool Lookup(const QString& path, FileAnalysis* figures) const;
    // The figures of the file at path in the version stamp names (taken where the file was
    // opened or measured); asks nothing of the disk about the file itself.
    bool Lookup(const QString& path, const FileStamp& stamp, FileAnalysis* figures) const;
    // Remembers figures for the file at path as it is now on disk (nothing when it is gone).
    void Store(const QString& path, const FileAnalysis& figures);
    // Writes the cache, atomically, keeping entries another program added to the file since
    // it was read. False with the reason when it cannot be written.
    bool Save(QString* error = nullptr);
    bool Dirty() const;

private:
    struct Entry {
        qint64 Size = 0, Modified = 0;
        FileAnalysis Figures;
    };
    static QHash<QString, Entry> Load(const QString& file);
    static bool Stamp(const QString& path, qint64* size, qint64* modified);
    // Takes in what other programs added to the file since it was last read or written.
    void Reload() const;

    QString file_;
    mutable std::mutex mutex_;
    mutable QHash<QString, Entry> entries_; // by absolute path
    // Size and modification time of the file when last read or written.
    mutable qint64 fileSize_ = -1, fileModified_ = -1;
    bool dirty_ = false;
};
