/*
 * Turns a listener status into the pid worth showing and into log text, from its stored values
 * alone.
 */
#include "BrevantCore/Process/SocatRuntimeStatus.h"

namespace BrevantCore {

std::optional<std::int32_t> SocatRuntimeStatus::processIdentifier() const
{
    // An occupant with pid 0 has a name to log but no pid to show.
    if (kind_ == Case::notListening || pid_ == 0) {
        return std::nullopt;
    }
    return pid_;
}

std::string SocatRuntimeStatus::logText() const
{
    switch (kind_) {
    case Case::trackedSocat:
        return "trackedSocat(pid=" + std::to_string(pid_) + ")";
    case Case::externalSocat:
        return "externalSocat(pid=" + std::to_string(pid_) + ")";
    case Case::occupiedByUnknownProcess:
        return "occupiedByUnknownProcess(name=" + name_ + ", pid=" + std::to_string(pid_) + ")";
    case Case::notListening:
        return "notListening";
    }
    return {};
}

} // namespace BrevantCore
