#pragma once

#include "BrevantCore/Process/ProcessActivityReading.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace BrevantCore {

// Keeps the last count of the connections a listener's port holds, and counts again only
// when the listener has run since. Counting asks the kernel to walk its whole table of
// connections (262,144 buckets on a large machine, about 2 ms), while the set of connections
// a forwarder holds changes only when its listener runs: it accepts each new one itself, and
// each forked child that ends is reaped by it. So an unchanged stamp of the listener means an
// unchanged count. Sockets on the port that other processes hold (a child left over from an
// earlier listener) end without waking this one; `maxAge` bounds how long such an end can go
// unseen.
class ConnectionCountCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::minutes defaultMaxAge{5};

    // The scheduler's figures of /proc and the steady clock unless told otherwise.
    explicit ConnectionCountCache(std::shared_ptr<ProcessActivityReading> activity = nullptr,
                                  Clock clock = nullptr,
                                  std::chrono::steady_clock::duration maxAge = defaultMaxAge);

    // The count for this listener and address: the last one while the listener has not run
    // since it was taken, otherwise `count()` afresh. Without a listener, or one whose stamp
    // cannot be read, always afresh. An error of `count()` reaches the caller and keeps
    // nothing.
    std::int64_t get(std::optional<std::int32_t> listener, const std::string& host, std::int64_t port,
                     const std::function<std::int64_t()>& count);

private:
    struct Entry {
        std::int32_t listener = 0;
        std::string host;
        std::int64_t port = 0;
        std::string stamp;
        std::chrono::steady_clock::time_point takenAt;
        std::int64_t count = 0;
    };

    std::shared_ptr<ProcessActivityReading> activity_;
    Clock clock_;
    std::chrono::steady_clock::duration maxAge_;
    std::mutex mutex_;
    std::optional<Entry> last_;
};

} // namespace BrevantCore
