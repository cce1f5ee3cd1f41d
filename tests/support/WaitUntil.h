#pragma once

#include <chrono>
#include <thread>

namespace BrevantTest {

// Polls a condition until it holds or the time is up; for waiting on real processes and
// sockets without fixed sleeps. Returns the last answer.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeLimit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace BrevantTest
