#pragma once

#include "BrevantCore/Process/ProcessTerminating.h"

namespace BrevantCore {

// Sends SIGTERM by pid with kill(2), then SIGCONT so that a stopped process acts on it. A vanished process
// (ESRCH) counts as terminated; any other refusal raises std::system_error with that errno. Identifiers of 0
// and below are refused with EINVAL: kill would read them as "my process group" or "every process". A process
// whose real user is not our effective user is refused with EPERM before any signal: run as root, kill would
// otherwise reach another user's forwarder on the port.
class PosixProcessTerminator final : public ProcessTerminating {
public:
    void terminate(std::int32_t processIdentifier) override;
    // By the real user in /proc (ProcessOwnership).
    bool isOwnProcess(std::int32_t processIdentifier) override;
    // By the state in /proc (ProcessRunState).
    bool isSuspended(std::int32_t processIdentifier) override;
};

} // namespace BrevantCore
