#pragma once

#include "BrevantApp/Service/HealthMonitorScheduler.h"

#include <functional>
#include <vector>

namespace BrevantAppTest {

// A health monitor clock driven by the test: it records every requested pause and fires
// only when the test says so, so no test waits for real intervals.
class FakeHealthMonitorScheduler : public BrevantApp::HealthMonitorScheduler {
public:
    void schedule(std::chrono::seconds interval, std::function<void()> fire) override
    {
        intervals.push_back(interval);
        pending = std::move(fire);
    }
    void cancel() override
    {
        ++cancelCount;
        pending = nullptr;
    }

    bool isPending() const { return static_cast<bool>(pending); }
    // Runs the pending wake-up as the timer would; false when none is pending.
    bool fire()
    {
        auto wakeUp = std::move(pending);
        pending = nullptr;
        if (!wakeUp) {
            return false;
        }
        wakeUp();
        return true;
    }

    std::vector<std::chrono::seconds> intervals;
    std::function<void()> pending;
    int cancelCount = 0;
};

} // namespace BrevantAppTest
