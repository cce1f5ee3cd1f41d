/*
 * Reduces a time-limited connection probe to whether it ended up connected.
 */
#include "BrevantCore/Process/NetworkPortChecker.h"

namespace BrevantCore {

bool NetworkPortChecker::isListening(const std::string& host, std::int64_t port)
{
    return probe_.probe(host, port, timeLimit).connected();
}

} // namespace BrevantCore
