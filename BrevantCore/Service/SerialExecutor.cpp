#include "BrevantCore/Service/SerialExecutor.h"

namespace BrevantCore {

SerialExecutor::SerialExecutor() : queue_(std::make_shared<Queue>())
{
    worker_ = std::thread([queue = queue_] { run(queue); });
}

SerialExecutor::~SerialExecutor()
{
    shutdown();
    if (worker_.joinable()) {
        // Only reached when the last owner lets go from inside a job: a thread cannot join
        // itself. The worker keeps its own reference to the queue and ends after draining it.
        worker_.detach();
    }
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->stopping) {
            return;
        }
        queue_->jobs.push_back(std::move(job));
    }
    queue_->wakeUp.notify_one();
}

std::optional<std::chrono::steady_clock::time_point> SerialExecutor::runningSince() const
{
    std::lock_guard lock(queue_->mutex);
    return queue_->runningSince;
}

void SerialExecutor::shutdown()
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->wakeUp.notify_one();
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
        worker_.join();
    }
}

void SerialExecutor::run(const std::shared_ptr<Queue>& queue)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(queue->mutex);
            queue->wakeUp.wait(lock, [&queue] { return queue->stopping || !queue->jobs.empty(); });
            if (queue->jobs.empty()) {
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
            queue->runningSince = std::chrono::steady_clock::now();
        }
        try {
            job();
        } catch (...) {
            // A failing job must not take the executor down with it; the controller reports
            // its own failures through snapshots, so there is nobody to hand this to.
        }
        // The job's captures go before the worker counts as idle again.
        job = nullptr;
        std::lock_guard lock(queue->mutex);
        queue->runningSince.reset();
    }
}

} // namespace BrevantCore
