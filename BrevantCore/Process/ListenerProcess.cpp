/*
 * Searches a lowered copy of the command name, so the stored one stays unchanged.
 */
#include "BrevantCore/Process/ListenerProcess.h"

#include <algorithm>
#include <cctype>

namespace BrevantCore {

bool ListenerProcess::isSocat() const
{
    std::string lower = commandName;
    // The parameter is unsigned char because tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("socat") != std::string::npos;
}

} // namespace BrevantCore
