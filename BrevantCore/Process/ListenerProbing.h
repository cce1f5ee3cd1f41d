#pragma once

#include "BrevantCore/Process/ListenerProcess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// Names the processes on a local TCP port.
class ListenerProbing {
public:
    virtual ~ListenerProbing() = default;
    // The process listening on the port, or nothing. May raise the platform's error.
    virtual std::optional<ListenerProcess> listener(const std::string& host, std::int64_t port) = 0;
    // Every process with a TCP socket whose local port is the port: listening on it or holding
    // a connection accepted on it. A socket whose far end is the port does not count (a client
    // of the forwarder, or an unrelated relay pointed at it, is not on the port).
    virtual std::vector<ListenerProcess> processes(const std::string& host, std::int64_t port) = 0;
    // Connections accepted on the port and still open, or nothing when this probe cannot
    // count them without a cost that every snapshot would pay. `listener` is the process
    // known to listen there, when one is; a probe may use it to skip work.
    virtual std::optional<std::int64_t> acceptedConnections(const std::string& host, std::int64_t port,
                                                            std::optional<std::int32_t> listener)
    {
        static_cast<void>(host);
        static_cast<void>(port);
        static_cast<void>(listener);
        return std::nullopt;
    }
};

} // namespace BrevantCore
