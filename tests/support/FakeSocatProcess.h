#pragma once

#include "BrevantCore/Process/SocatProcess.h"

#include <cstdint>

namespace BrevantTest {

// A launched forwarder that exists only in memory. `running` is set by the test (or by
// terminate() when `exitsOnTerminate`, by kill() when `exitsOnKill`); terminate() and
// kill() calls are counted, and `suspended` plays a stopped (SIGSTOP) process.
class FakeSocatProcess : public BrevantCore::SocatProcess {
public:
    explicit FakeSocatProcess(std::int32_t pid) : pid_(pid) {}

    bool isRunning() override { return running; }
    std::int32_t processIdentifier() const override { return pid_; }
    void terminate() override
    {
        ++terminateCalls;
        if (exitsOnTerminate) {
            running = false;
        }
    }

    bool isSuspended() override { return running && suspended; }
    bool waitForExit(std::chrono::milliseconds) override { return !running; }
    void kill() override
    {
        ++killCalls;
        if (exitsOnKill) {
            running = false;
        }
    }

    bool running = true;
    bool exitsOnTerminate = true;
    bool exitsOnKill = true;
    bool suspended = false;
    int terminateCalls = 0;
    int killCalls = 0;

private:
    std::int32_t pid_;
};

} // namespace BrevantTest
