#include "BrevantApp/Service/TimerHealthMonitorScheduler.h"

#include <algorithm>
#include <limits>

namespace BrevantApp {

TimerHealthMonitorScheduler::TimerHealthMonitorScheduler()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Moved out first: the callback re-arms the timer with a new one.
        auto fire = std::move(fire_);
        fire_ = nullptr;
        if (fire) {
            fire();
        }
    });
}

void TimerHealthMonitorScheduler::schedule(std::chrono::seconds interval, std::function<void()> fire)
{
    fire_ = std::move(fire);
    // QTimer counts in int milliseconds; a configured interval beyond that (about 24 days)
    // would wrap around into an immediate or negative timeout.
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::milliseconds(std::numeric_limits<int>::max()));
    timer_.start(std::chrono::milliseconds(std::min(interval, limit)));
}

void TimerHealthMonitorScheduler::cancel()
{
    timer_.stop();
    fire_ = nullptr;
}

} // namespace BrevantApp
