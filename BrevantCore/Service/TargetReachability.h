#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Process/ConnectProbeResult.h"

#include <cstdint>
#include <optional>

namespace BrevantCore {

// Whether the target a listening forwarder serves accepts TCP connections, as the probes of
// the checks and starts found it. One failed probe proves little (a target restarting, a
// dropped packet), so the target counts as unreachable only once failureThreshold probes in a
// row have failed; the first probe that connects makes it reachable again.
struct TargetReachability {
    TargetEndpoint target;
    // False once failureThreshold probes in a row failed, until one connects.
    bool reachable = true;
    // Probes in a row that failed; 0 after one that connected.
    std::int64_t failedProbes = 0;
    // The newest failed probe, while failedProbes is above 0.
    std::optional<ConnectProbeResult> lastFailure;

    bool operator==(const TargetReachability& other) const = default;
};

} // namespace BrevantCore
