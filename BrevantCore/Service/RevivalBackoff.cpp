/*
 * Derives each restart pause from the previous pause and the expected time of the last revival.
 */
#include "BrevantCore/Service/RevivalBackoff.h"

#include <algorithm>

namespace BrevantCore {

std::chrono::milliseconds RevivalBackoff::pauseAfterExit(Clock::time_point now,
                                                         std::chrono::milliseconds pace)
{
    const bool endedSoonAfterRevival = lastRevivalAt_ && now - *lastRevivalAt_ < std::min(pace, healthyRun);
    if (!endedSoonAfterRevival) {
        pause_ = std::chrono::milliseconds(0);
    } else if (pause_.count() == 0) {
        pause_ = std::min(firstPause, pace);
    } else {
        // With a pace of 3000 ms, successive quick exits give 0, 500, 1000, 2000, then 3000.
        pause_ = std::min(pause_ * 2, pace);
    }
    // Includes the pause, so time spent waiting does not count as running time.
    lastRevivalAt_ = now + pause_;
    return pause_;
}

} // namespace BrevantCore
