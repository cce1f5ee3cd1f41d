#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace BrevantCore {

// One launch of the forwarder: the executable and its two arguments, the listening address
// and the connecting address. This is the only place that fixes how socat listens and
// connects.
class SocatCommand {
public:
    // Raises ForwarderConfig::ValidationError for a listen port outside 1024-65535.
    SocatCommand(std::filesystem::path executableURL, const std::string& listenHost, std::int64_t listenPort,
                 const TargetEndpoint& target);

    const std::filesystem::path& executableURL() const { return executableURL_; }
    const std::vector<std::string>& arguments() const { return arguments_; }

    bool operator==(const SocatCommand& other) const = default;

private:
    std::filesystem::path executableURL_;
    std::vector<std::string> arguments_;
};

} // namespace BrevantCore
