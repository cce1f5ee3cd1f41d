#include "BrevantCore/Process/PosixProcessTerminator.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace BrevantCore {

namespace {

// The real user of a process, from the "Uid:" line of /proc/<pid>/status (real, effective,
// saved, file system); nothing when the process is gone or the line cannot be read.
std::optional<uid_t> realUserOf(std::int32_t processIdentifier)
{
    std::ifstream status("/proc/" + std::to_string(processIdentifier) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            unsigned long real = 0;
            if (fields >> real) {
                return static_cast<uid_t>(real);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

void PosixProcessTerminator::terminate(std::int32_t processIdentifier)
{
    const std::string what = "kill(" + std::to_string(processIdentifier) + ", SIGTERM)";
    if (processIdentifier <= 0) {
        throw std::system_error(EINVAL, std::generic_category(), what);
    }
    // The owner is checked by name of pid just before the signal; a pid reused in between
    // is the limit of signalling by pid at all.
    const auto owner = realUserOf(processIdentifier);
    if (owner && *owner != ::geteuid()) {
        throw std::system_error(EPERM, std::generic_category(),
                                what + " refused: the process belongs to user " + std::to_string(*owner));
    }
    if (::kill(processIdentifier, SIGTERM) == 0) {
        return;
    }
    const int code = errno;
    if (code == ESRCH) {
        return;
    }
    throw std::system_error(code, std::generic_category(), what);
}

} // namespace BrevantCore
