#pragma once

#include <chrono>
#include <functional>

namespace BrevantApp {

// Wakes the health monitor once after a pause on a monotonic clock. The model re-arms it
// after every pass, so at most one wake-up is pending at any time.
class HealthMonitorScheduler {
public:
    virtual ~HealthMonitorScheduler() = default;

    // Replaces any pending wake-up: fire runs once on the UI thread after interval.
    virtual void schedule(std::chrono::seconds interval, std::function<void()> fire) = 0;
    // Drops the pending wake-up, if any.
    virtual void cancel() = 0;
};

} // namespace BrevantApp
