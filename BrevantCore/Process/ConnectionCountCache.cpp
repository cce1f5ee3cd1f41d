#include "BrevantCore/Process/ConnectionCountCache.h"

#include "BrevantCore/Process/SchedulerStatsActivity.h"

namespace BrevantCore {

ConnectionCountCache::ConnectionCountCache(std::shared_ptr<ProcessActivityReading> activity, Clock clock,
                                           std::chrono::steady_clock::duration maxAge)
    : activity_(activity ? std::move(activity) : std::make_shared<SchedulerStatsActivity>()),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }), maxAge_(maxAge)
{
}

std::int64_t ConnectionCountCache::get(std::optional<std::int32_t> listener, const std::string& host,
                                       std::int64_t port, const std::function<std::int64_t()>& count)
{
    // The stamp is read before the count: whatever the listener does while the kernel is
    // asked changes the stamp, so the next call counts again rather than keep a count that
    // may have missed it.
    const auto stamp = listener ? activity_->stamp(*listener) : std::nullopt;
    const auto now = clock_();
    {
        std::lock_guard lock(mutex_);
        if (stamp && last_ && last_->listener == *listener && last_->host == host && last_->port == port &&
            last_->stamp == *stamp && now - last_->takenAt < maxAge_) {
            return last_->count;
        }
    }
    const auto counted = count();
    std::lock_guard lock(mutex_);
    if (stamp) {
        last_ = Entry{*listener, host, port, *stamp, now, counted};
    } else {
        last_.reset();
    }
    return counted;
}

} // namespace BrevantCore
