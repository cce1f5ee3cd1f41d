#pragma once

#include <chrono>
#include <optional>

namespace BrevantCore {

// How long to wait before bringing back a forwarder that ended on its own. The first end is
// answered at once; a forwarder that ends again soon after being brought back waits 0.5 s,
// then twice as long each time, up to the pace, so that a socat that dies at every start
// cannot spin. One that has run for a while (the pace, at most 10 s) starts the count afresh.
class RevivalBackoff {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds firstPause{500};
    static constexpr std::chrono::milliseconds healthyRun{10000};

    // The pause before the revival of a forwarder that ended at `now`, with the health
    // check's pace as the longest pause; the revival is taken to happen after that pause.
    std::chrono::milliseconds pauseAfterExit(Clock::time_point now, std::chrono::milliseconds pace);

private:
    std::optional<Clock::time_point> lastRevivalAt_;
    std::chrono::milliseconds pause_{0};
};

} // namespace BrevantCore
