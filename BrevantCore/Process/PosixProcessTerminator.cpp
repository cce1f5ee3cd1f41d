#include "BrevantCore/Process/PosixProcessTerminator.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

namespace BrevantCore {

void PosixProcessTerminator::terminate(std::int32_t processIdentifier)
{
    const std::string what = "kill(" + std::to_string(processIdentifier) + ", SIGTERM)";
    if (processIdentifier <= 0) {
        throw std::system_error(EINVAL, std::generic_category(), what);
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
