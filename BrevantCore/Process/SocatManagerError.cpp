/*
 * Gives the manager's errors a readable text and an equality test, both driven by the kind and the
 * detail fields stored beside it.
 */
#include "BrevantCore/Process/SocatManagerError.h"

#include "BrevantCore/Support/DescriptionText.h"

namespace BrevantCore {

std::string SocatManagerError::description() const
{
    // Without a default, a compiler with switch warnings enabled can report an enumerator that has
    // no case; such a kind would yield the empty string below.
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
    case Case::processExitedAtStart:
        return "processExitedAtStart(exit: " + DescriptionText::quoted(exit_) +
               ", message: " + DescriptionText::quoted(message_) + ")";
    case Case::processNotListening:
        return "processNotListening(host: " + DescriptionText::quoted(host_) +
               ", port: " + std::to_string(port_) + ")";
    }
    return {};
}

bool SocatManagerError::operator==(const SocatManagerError& other) const
{
    if (kind_ != other.kind_) {
        return false;
    }
    // All details count, even those the kind's description leaves out: two noTrackedProcess errors
    // with different ports would be unequal.
    return host_ == other.host_ && port_ == other.port_ && exit_ == other.exit_ && message_ == other.message_;
}

} // namespace BrevantCore
