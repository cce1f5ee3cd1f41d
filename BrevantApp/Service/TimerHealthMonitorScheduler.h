#pragma once

#include "BrevantApp/Service/HealthMonitorScheduler.h"

#include <QTimer>

namespace BrevantApp {

// The health monitor's clock in the application: one precise single-shot QTimer, which Qt
// runs on the monotonic clock, so a changed wall clock neither hurries nor delays a check.
class TimerHealthMonitorScheduler : public HealthMonitorScheduler {
public:
    TimerHealthMonitorScheduler();

    void schedule(std::chrono::seconds interval, std::function<void()> fire) override;
    void cancel() override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

} // namespace BrevantApp
