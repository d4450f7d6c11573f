/*
 * Runs queued jobs one by one on a single thread. One mutex guards both queues and the two flags;
 * wake_ signals new work or the end, idle_ signals that nothing is queued or running.
 */
#include "deckworker.h"

DeckWorker::DeckWorker() : thread_([this] { Loop(); }) {}

DeckWorker::~DeckWorker() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DeckWorker::Post(std::function<void()> job, bool urgent) {
    {
        const std::lock_guard lock(mutex_);
        (urgent ? urgent_ : jobs_).push_back(std::move(job));
    }
    wake_.notify_one();
}

// Must not be called from within a job: busy_ stays set until that job returns, so the wait would
// never end.
void DeckWorker::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return urgent_.empty() && jobs_.empty() && !busy_; });
}

void DeckWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !urgent_.empty() || !jobs_.empty(); });
        // Both queues are empty here only once ending_ is set, so jobs still queued at destruction
        // run first.
        if (urgent_.empty() && jobs_.empty()) {
            idle_.notify_all();
            return;
        }
        auto& queue = urgent_.empty() ? jobs_ : urgent_;
        std::function<void()> job = std::move(queue.front());
        queue.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (urgent_.empty() && jobs_.empty())
            idle_.notify_all();
    }
}
