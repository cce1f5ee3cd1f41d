#pragma once

#include <cstdint>

namespace BrevantCore {

// Sends a termination request to any process by identifier (for forwarders Quorel did not
// start itself).
class ProcessTerminating {
public:
    virtual ~ProcessTerminating() = default;
    // SIGTERM, then SIGCONT so that a stopped process acts on it. A vanished process counts
    // as terminated; any other refusal raises std::system_error with the errno code (EPERM
    // for another user's process).
    virtual void terminate(std::int32_t processIdentifier) = 0;
    // True when the process belongs to our own user, the only processes Quorel adopts,
    // clears or signals; false for another user's and for one that is gone.
    virtual bool isOwnProcess(std::int32_t processIdentifier) = 0;
    // True while the process is stopped (SIGSTOP, a debugger): it may hold the port but
    // serves nothing.
    virtual bool isSuspended(std::int32_t processIdentifier) = 0;
};

} // namespace BrevantCore
