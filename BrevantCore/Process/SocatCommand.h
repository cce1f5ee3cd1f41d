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
    // Raises ForwarderConfig::ValidationError for a listen port outside 1024-65535, and
    // TargetEndpoint::ValidationError for a host socat would misread or a target port
    // outside 1-65535 (invalidPort), whatever the target's source.
    SocatCommand(std::filesystem::path executableURL, const std::string& listenHost, std::int64_t listenPort,
                 const TargetEndpoint& target);

    // The target's checks alone (host and port, as the constructor makes them), so that a
    // target no forwarder can use is refused before anything else is done; returns the host
    // as it goes into the arguments.
    static std::string validatedTargetHost(const TargetEndpoint& target);

    const std::filesystem::path& executableURL() const { return executableURL_; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    // Where the forwarder listens, as given (the launcher waits for it to accept there).
    const std::string& listenHost() const { return listenHost_; }
    std::int64_t listenPort() const { return listenPort_; }

    bool operator==(const SocatCommand& other) const = default;

private:
    std::filesystem::path executableURL_;
    std::vector<std::string> arguments_;
    std::string listenHost_;
    std::int64_t listenPort_ = 0;
};

} // namespace BrevantCore
