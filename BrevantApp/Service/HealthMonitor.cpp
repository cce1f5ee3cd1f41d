/*
 * Runs health checks as a chain of single wake-ups: schedule() arms one, run() sends the check
 * through the channel, and its continuation arms the next, so a slow check delays its successor
 * instead of overlapping it. Each link carries the generation it was armed with. stop() and
 * start() change generation_, which cuts the chain even where a check is already queued.
 */
#include "BrevantApp/Service/HealthMonitor.h"

#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Service/TimerHealthMonitorScheduler.h"
#include "BrevantCore/Service/ServiceController.h"

#include <algorithm>

namespace BrevantApp {

using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;

HealthMonitor::HealthMonitor(ServiceChannel& channel, ServiceState& state,
                             std::unique_ptr<HealthMonitorScheduler> scheduler, QObject* parent)
    : QObject(parent), channel_(channel), scheduler_(std::move(scheduler)),
      intervalSeconds_([&state] { return state.savedConfig().checkIntervalSeconds; })
{
    if (!scheduler_) {
        scheduler_ = std::make_unique<TimerHealthMonitorScheduler>();
    }
}

HealthMonitor::~HealthMonitor()
{
    stop();
}

void HealthMonitor::setIntervalSource(std::function<std::int64_t()> seconds)
{
    intervalSeconds_ = std::move(seconds);
}

void HealthMonitor::start()
{
    stop();
    if (ended_) {
        return;
    }
    // stop() leaves lastGeneration_ alone, so start, stop, start gives generations 1, 0, 2 and a
    // late pass of 1 matches neither.
    generation_ = ++lastGeneration_;
    schedule(generation_);
}

void HealthMonitor::stop()
{
    scheduler_->cancel();
    generation_ = 0;
}

void HealthMonitor::stopForGood()
{
    ended_ = true;
    stop();
}

void HealthMonitor::schedule(std::uint64_t generation)
{
    // An interval of 2 becomes 5, one of 60 stays.
    const std::int64_t seconds = std::max(intervalSeconds_(), minimumIntervalSeconds);
    scheduler_->schedule(std::chrono::seconds(seconds), [this, generation] { run(generation); });
}

void HealthMonitor::run(std::uint64_t generation)
{
    if (generation != generation_) {
        return;
    }
    channel_.call(
        this, [](ServiceController& controller) { return controller.healthCheck(); }, SnapshotOrigin::check,
        [this, generation](const ServiceSnapshot&) {
            emit passFinished();
            // Compared again after the signal, because stop() or start() may have run during the
            // check or in a connected slot.
            if (generation == generation_) {
                schedule(generation);
            }
        });
}

} // namespace BrevantApp
