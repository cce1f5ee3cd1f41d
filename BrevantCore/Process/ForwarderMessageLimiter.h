#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace BrevantCore {

// Decides which of the forwarder's own messages reach the service log. socat writes a line
// for every connection that fails or is reset, so a burst of resets must not flood the log:
// at most `burst` lines per `window` pass, and the number left out is reported with the
// first line of the next window (or by `flush` when the forwarder's output ends).
class ForwarderMessageLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t defaultBurst = 20;
    static constexpr std::chrono::seconds defaultWindow{60};

    explicit ForwarderMessageLimiter(std::size_t burst = defaultBurst, Clock::duration window = defaultWindow)
        : burst_(burst), window_(window)
    {
    }

    // The log messages for one line socat wrote at `now`: none, the line, or a note on the
    // lines left out followed by the line. Messages carry the "socat: " prefix.
    std::vector<std::string> admit(const std::string& line, Clock::time_point now);
    // The note on lines left out since the last one that passed, if any.
    std::vector<std::string> flush();

private:
    std::size_t burst_;
    Clock::duration window_;
    Clock::time_point windowStart_{};
    bool started_ = false;
    std::size_t passed_ = 0;
    std::size_t dropped_ = 0;
};

} // namespace BrevantCore
