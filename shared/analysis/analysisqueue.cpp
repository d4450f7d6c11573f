#include "analysisqueue.h"

#include "analysiscache.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
// A long queue writes the cache this often, so that a crash loses little work.
constexpr int SaveEvery = 50;
} // namespace

AnalysisQueue::AnalysisQueue(AnalysisCache* cache, QObject* parent)
    : QObject(parent), cache_(cache) {
    // One file at a time: the machine plays to air meanwhile.
    pool_.setMaxThreadCount(1);
}

AnalysisQueue::~AnalysisQueue() {
    pool_.clear();
    pool_.waitForDone();
}

void AnalysisQueue::Request(const QString& path, bool soon) {
    FileAnalysis figures;
    if (cache_->Lookup(path, &figures)) {
        emit Ready(path, figures);
        return;
    }
    if (pending_.contains(path))
        return;
    pending_.insert(path);
    // The destructor waits for the worker, so the queue outlives every task.
    pool_.start(
        [this, path] {
            FileAnalysis a;
            QString why;
            const bool ok = AnalyseFile(path, &a, &why);
            QMetaObject::invokeMethod(
                this, [this, path, ok, a, why] { Finished(path, ok, a, why); },
                Qt::QueuedConnection);
        },
        soon ? 1 : 0);
}

void AnalysisQueue::Finished(const QString& path, bool ok, const FileAnalysis& figures,
                             const QString& why) {
    pending_.remove(path);
    if (ok)
        cache_->Store(path, figures);
    if (++sinceSave_ >= SaveEvery || (pending_.isEmpty() && cache_->Dirty())) {
        sinceSave_ = 0;
        cache_->Save();
    }
    if (ok)
        emit Ready(path, figures);
    else
        emit Failed(path, why);
}

void AnalysisQueue::WaitForDone() {
    while (!pending_.isEmpty()) {
        pool_.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}
