#include "BrevantCore/Process/ProcessOwnership.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace BrevantCore {

std::optional<uid_t> ProcessOwnership::realUserOf(std::int32_t processIdentifier)
{
    if (processIdentifier <= 0) {
        return std::nullopt;
    }
    // Fields: real, effective, saved, file system user. kill(2) lets a user signal the
    // processes whose real or saved user is his; the real one names who started it.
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

bool ProcessOwnership::isOwn(std::int32_t processIdentifier)
{
    const auto owner = realUserOf(processIdentifier);
    return owner && *owner == ::geteuid();
}

} // namespace BrevantCore
