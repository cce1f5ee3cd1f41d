#include "BrevantCore/Process/ProcessRunState.h"

#include <fstream>
#include <sstream>
#include <string>

namespace BrevantCore {

bool ProcessRunState::isSuspended(std::int32_t processIdentifier)
{
    if (processIdentifier <= 0) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(processIdentifier) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) S ...": the command may itself hold ") ", so the state follows the last one.
    const auto end = line.rfind(") ");
    if (end == std::string::npos || end + 2 >= line.size()) {
        return false;
    }
    const char state = line[end + 2];
    return state == 'T' || state == 't';
}

} // namespace BrevantCore
