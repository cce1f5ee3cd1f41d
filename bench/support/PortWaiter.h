#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace BrevantBench {

// Waits until something accepts TCP connections on a numeric loopback address, by trying to
// connect every 200 microseconds. Every start figure, the floor included, is taken with this
// one method, so the polling cost is the same on both sides of a ratio.
class PortWaiter {
public:
    using Clock = std::chrono::steady_clock;

    static bool acceptsNow(const std::string& host, std::uint16_t port);
    // The moment of the first accepted connection, or nothing once the limit has passed.
    static std::optional<Clock::time_point> waitUntilAccepting(const std::string& host, std::uint16_t port,
                                                               std::chrono::milliseconds limit);
    // True once nothing accepts any more.
    static bool waitUntilRefusing(const std::string& host, std::uint16_t port,
                                  std::chrono::milliseconds limit);
};

} // namespace BrevantBench
