/*
 * Passes a limited number of lines per time window and counts the rest. The window's start and
 * both counters persist between calls, so the outcome depends on earlier lines.
 */
#include "BrevantCore/Process/ForwarderMessageLimiter.h"

namespace BrevantCore {

std::vector<std::string> ForwarderMessageLimiter::admit(const std::string& line, Clock::time_point now)
{
    if (!started_ || now - windowStart_ >= window_) {
        started_ = true;
        windowStart_ = now;
        passed_ = 0;
    }
    if (passed_ >= burst_) {
        ++dropped_;
        return {};
    }
    ++passed_;
    // With a burst of 20 and 25 lines in one window, the next window's first line is preceded by a
    // note of 5.
    auto messages = flush();
    messages.push_back("socat: " + line);
    return messages;
}

std::vector<std::string> ForwarderMessageLimiter::flush()
{
    if (dropped_ == 0) {
        return {};
    }
    const auto count = dropped_;
    dropped_ = 0;
    return {"socat: " + std::to_string(count) + (count == 1 ? " more line" : " more lines") +
            " left out of the log"};
}

} // namespace BrevantCore
