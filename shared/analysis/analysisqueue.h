#pragma once
// Files analysed in the background, one at a time on a worker thread of its own so that a
// station's library can be measured while the programs play. Figures already in the cache come
// back at once; each file measured is stored in the cache, which is written when the queue runs
// dry and every so often on a long queue.
#include "analysis.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

class AnalysisCache;

class AnalysisQueue : public QObject {
    Q_OBJECT
public:
    explicit AnalysisQueue(AnalysisCache* cache, QObject* parent = nullptr);
    ~AnalysisQueue() override;

    // Asks for the figures of path: Ready follows (at once when cached). A file already waiting
    // is not queued twice; soon puts it ahead of the files waiting (the next file on air).
    void Request(const QString& path, bool soon = false);
    // Files waiting or being measured.
    int Pending() const { return int(pending_.size()); }
    // Waits until every file asked for has been measured (tools and tests).
    void WaitForDone();

signals:
    void Ready(const QString& path, const FileAnalysis& figures);
    // The file could not be decoded; it plays (or fails) as it is.
    void Failed(const QString& path, const QString& reason);

private:
    void Finished(const QString& path, bool ok, const FileAnalysis& figures, const QString& why);

    AnalysisCache* cache_;
    QThreadPool pool_;
    QSet<QString> pending_;
    int sinceSave_ = 0;
};
