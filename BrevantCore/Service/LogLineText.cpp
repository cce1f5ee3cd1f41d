/*
 * Stateless formatting of endpoints and pid lists as text for log lines.
 */
#include "BrevantCore/Service/LogLineText.h"

namespace BrevantCore {

std::string LogLineText::endpoint(const TargetEndpoint& target)
{
    return target.host() + ":" + std::to_string(target.port());
}

std::string LogLineText::pids(const std::vector<std::int32_t>& pids)
{
    std::string text;
    for (const auto pid : pids) {
        // Text is empty only before the first pid, so no comma leads.
        if (!text.empty()) {
            text += ",";
        }
        text += std::to_string(pid);
    }
    return text;
}

} // namespace BrevantCore
