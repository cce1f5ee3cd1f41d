#pragma once

#include "BrevantCore/Process/ConnectProbeResult.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace BrevantCore {

// Finds out whether a TCP endpoint accepts connections, by opening a connection and closing
// it at once. One probe at a time per instance; the cancels may come from any thread.
class ConnectProbing {
public:
    virtual ~ConnectProbing() = default;

    // Blocks for at most `limit` (name resolution included). Never raises.
    virtual ConnectProbeResult probe(const std::string& host, std::int64_t port,
                                     std::chrono::milliseconds limit) = 0;
    // Ends a probe in flight at once with Outcome::cancelled; later probes are not affected.
    virtual void cancelInFlight() = 0;
    // Ends a probe in flight and refuses every later one at once (quitting). Idempotent.
    virtual void close() = 0;
};

} // namespace BrevantCore
