#pragma once

#include "BrevantCore/Process/ConnectProbing.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace BrevantTest {

// A target probe with scripted answers: each probe takes the next entry of `answers`, then
// `defaultAnswer` (connected unless told otherwise). Calls and their limits are recorded.
// Thread-safe, as the controller's worker probes while a test thread reads or cancels.
class FakeConnectProbe : public BrevantCore::ConnectProbing {
public:
    using Result = BrevantCore::ConnectProbeResult;

    static Result connected() { return Result{Result::Outcome::connected, {}}; }
    static Result refused() { return Result{Result::Outcome::refused, "Connection refused"}; }

    Result probe(const std::string& host, std::int64_t port, std::chrono::milliseconds limit) override
    {
        const std::lock_guard lock(mutex_);
        calls.push_back({host, port, limit});
        if (closed) {
            return Result{Result::Outcome::cancelled, "probes are closed"};
        }
        if (answers.empty()) {
            return defaultAnswer;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void cancelInFlight() override { ++cancels; }
    void close() override
    {
        const std::lock_guard lock(mutex_);
        closed = true;
    }

    struct Call {
        std::string host;
        std::int64_t port;
        std::chrono::milliseconds limit;
    };

    std::size_t callCount()
    {
        const std::lock_guard lock(mutex_);
        return calls.size();
    }
    void setDefault(Result answer)
    {
        const std::lock_guard lock(mutex_);
        defaultAnswer = std::move(answer);
    }

    std::deque<Result> answers;
    Result defaultAnswer = connected();
    std::vector<Call> calls;
    bool closed = false;
    std::atomic<int> cancels{0};

private:
    std::mutex mutex_;
};

} // namespace BrevantTest
