#include "BrevantCore/Process/SocatManagerError.h"

#include "BrevantCore/Support/DescriptionText.h"

namespace BrevantCore {

std::string SocatManagerError::description() const
{
    switch (kind_) {
    case Case::portOccupiedByUnknownProcess:
        return "portOccupiedByUnknownProcess(host: " + DescriptionText::quoted(host_) +
               ", port: " + std::to_string(port_) + ")";
    case Case::processAlreadyRunning:
        return "processAlreadyRunning";
    case Case::noTrackedProcess:
        return "noTrackedProcess";
    case Case::targetIsListenEndpoint:
        return "targetIsListenEndpoint(host: " + DescriptionText::quoted(host_) +
               ", port: " + std::to_string(port_) + ")";
    }
    return {};
}

bool SocatManagerError::operator==(const SocatManagerError& other) const
{
    if (kind_ != other.kind_) {
        return false;
    }
    const bool hasPayload =
        kind_ == Case::portOccupiedByUnknownProcess || kind_ == Case::targetIsListenEndpoint;
    return !hasPayload || (host_ == other.host_ && port_ == other.port_);
}

} // namespace BrevantCore
