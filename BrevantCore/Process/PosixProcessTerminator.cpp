#include "BrevantCore/Process/PosixProcessTerminator.h"

#include "BrevantCore/Process/ProcessOwnership.h"
#include "BrevantCore/Process/ProcessRunState.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <unistd.h>

namespace BrevantCore {

void PosixProcessTerminator::terminate(std::int32_t processIdentifier)
{
    const std::string what = "kill(" + std::to_string(processIdentifier) + ", SIGTERM)";
    if (processIdentifier <= 0) {
        throw std::system_error(EINVAL, std::generic_category(), what);
    }
    // The owner is checked by name of pid just before the signal; a pid reused in between
    // is the limit of signalling by pid at all.
    const auto owner = ProcessOwnership::realUserOf(processIdentifier);
    if (owner && *owner != ::geteuid()) {
        throw std::system_error(EPERM, std::generic_category(),
                                what + " refused: the process belongs to user " + std::to_string(*owner));
    }
    if (::kill(processIdentifier, SIGTERM) == 0) {
        // A stopped forwarder would keep the signal pending, and the port, for good.
        ::kill(processIdentifier, SIGCONT);
        return;
    }
    const int code = errno;
    if (code == ESRCH) {
        return;
    }
    throw std::system_error(code, std::generic_category(), what);
}

bool PosixProcessTerminator::isOwnProcess(std::int32_t processIdentifier)
{
    return ProcessOwnership::isOwn(processIdentifier);
}

bool PosixProcessTerminator::isSuspended(std::int32_t processIdentifier)
{
    return ProcessRunState::isSuspended(processIdentifier);
}

} // namespace BrevantCore
