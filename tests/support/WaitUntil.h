#pragma once

#include <chrono>
#include <thread>

namespace BrevantTest {

// Polls a condition until it holds or the time is up; for waiting on real processes and
// sockets without fixed sleeps. Returns the last answer. The time is a deadline for something
// that will happen, so it is generous: a sanitizer build on a loaded machine is many times
// slower, and a wait that ends in time costs nothing more for it.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeLimit = std::chrono::seconds(30))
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
