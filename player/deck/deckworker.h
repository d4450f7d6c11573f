#pragma once
// The deck's file work off the window's thread: lookups, opens, lengths, titles, log and status
// writes. Jobs run one at a time on a thread of its own, in the order they were handed in, so
// that log lines keep their order. An answer goes back to the deck's thread as a queued call;
// whoever asked decides there whether it is still wanted.
#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class DeckWorker {
public:
    DeckWorker();
    // Runs the jobs still queued, then ends the thread.
    ~DeckWorker();
    DeckWorker(const DeckWorker&) = delete;
    DeckWorker& operator=(const DeckWorker&) = delete;

    // Runs job on the worker after every job handed in before it. An urgent job (a lookup the
    // run waits for) runs before the others still queued, after the urgent ones before it.
    void Post(std::function<void()> job, bool urgent = false);
    // Runs job on the worker and hands its result to done on context's thread; nothing arrives
    // once context is gone.
    template <class T>
    void Ask(std::function<T()> job, QObject* context, std::function<void(T&)> done,
             bool urgent = false) {
        Post(
            [job = std::move(job), context, done = std::move(done)] {
                // The answer and the call that carries it are made under the answer's lock,
                // which the receiving thread takes before it reads them. The event queue orders
                // them too, but from inside Qt, where a race checker cannot see it; what a job
                // makes here (an opened file's buffers, read later by the device callback) is
                // handed over in plain sight.
                auto answer = std::make_shared<Answer<T>>();
                const std::lock_guard lock(answer->mutex);
                answer->value.emplace(job());
                QMetaObject::invokeMethod(
                    context,
                    [answer, done] {
                        { const std::lock_guard taken(answer->mutex); }
                        done(*answer->value);
                    },
                    Qt::QueuedConnection);
            },
            urgent);
    }
    // Returns once every job handed in so far has run.
    void Flush();

private:
    template <class T> struct Answer {
        std::mutex mutex;
        std::optional<T> value;
    };
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> urgent_, jobs_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};
