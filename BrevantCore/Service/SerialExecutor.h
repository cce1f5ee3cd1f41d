#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace BrevantCore {

// Runs jobs one at a time, in the order they were posted, on one worker thread of its own.
// Every service controller operation goes through one executor, so operations never
// interleave and the user's last action is the one that holds; the caller's thread (the UI)
// never waits for a target lookup or a forwarder start.
class SerialExecutor {
public:
    SerialExecutor();
    // Shuts down: the jobs already queued still run.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues a job. A job that throws is dropped with its exception; the worker goes on.
    // Jobs posted once shutdown has begun are dropped without running.
    void post(std::function<void()> job);

    // Runs work on the worker and hands its result to completion right after, on the worker
    // too; a caller with a UI thread re-posts the result there from the completion.
    template <class T> void submit(std::function<T()> work, std::function<void(T)> completion)
    {
        post([work = std::move(work), completion = std::move(completion)]() { completion(work()); });
    }

    // When the job running now began; nothing while the worker waits for work. A job that
    // has run far longer than any operation may is a worker that has stopped making progress
    // (what the service manager's watchdog is told). Any thread.
    std::optional<std::chrono::steady_clock::time_point> runningSince() const;

    // Runs the jobs already queued, then ends the worker and waits for it. Idempotent. Called
    // from a job it only marks the end: the worker finishes the queue and exits on its own.
    void shutdown();

private:
    // Shared with the worker, so that a worker left running by a destructor called from one
    // of its own jobs still has its queue after this object has gone.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wakeUp;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
        std::optional<std::chrono::steady_clock::time_point> runningSince;
    };
    static void run(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> queue_;
    std::thread worker_;
};

} // namespace BrevantCore
