#pragma once

#include <chrono>
#include <cstdint>

namespace BrevantCore {

// A forwarder process that Quorel launched and owns.
class SocatProcess {
public:
    virtual ~SocatProcess() = default;
    // True from a successful launch until the child has exited.
    virtual bool isRunning() = 0;
    // Stays readable after the child has exited.
    virtual std::int32_t processIdentifier() const = 0;
    // Asks the child to terminate (SIGTERM, then SIGCONT so that a stopped child acts on it)
    // and returns without waiting.
    virtual void terminate() = 0;
    // True while the child runs but is stopped (SIGSTOP, a debugger): it holds the port and
    // forwards nothing.
    virtual bool isSuspended() = 0;
    // Waits at most `limit` for the child to exit; true once it has.
    virtual bool waitForExit(std::chrono::milliseconds limit) = 0;
    // SIGKILL, for a child that did not end on terminate(); nothing once it has exited.
    virtual void kill() = 0;
};

} // namespace BrevantCore
