#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BrevantCore {

// How the service log writes endpoints ("host:port") and lists of process identifiers
// ("101,202").
class LogLineText {
public:
    static std::string endpoint(const TargetEndpoint& target);
    static std::string pids(const std::vector<std::int32_t>& pids);
};

} // namespace BrevantCore
