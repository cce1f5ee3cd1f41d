#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace BrevantCore {

// One launch of the forwarder: the executable, its transfer-buffer option and the two
// addresses, the listening one and the connecting one. This is the only place that fixes
// how socat listens, connects and moves the bytes.
class SocatCommand {
public:
    // Bytes socat moves per read and write. Its default of 8 KiB holds bulk loopback
    // transfers to about a seventh of the direct rate; 256 KiB reaches the plateau of the
    // measured sizes for about 170 KiB more memory per forwarded connection (bench/).
    static constexpr std::int64_t transferBufferBytes = 262144;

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
