#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/ServiceStatus.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Process/SocatRuntimeStatus.h"
#include "BrevantCore/Service/ServiceErrorKind.h"
#include "BrevantCore/Service/TargetLookupFallback.h"
#include "BrevantCore/Service/TargetReachability.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// A value copy of everything the window and the tray show about the service, taken at the
// end of every controller operation.
struct ServiceSnapshot {
    ServiceStatus status = ServiceStatus::stopped;
    ForwarderConfig config = ForwarderConfig::defaults();
    std::optional<TargetEndpoint> currentTarget;
    std::optional<std::chrono::system_clock::time_point> lastCheckAt;
    std::optional<std::string> lastError;
    // The forwarder's pid (ours or another socat on the port); absent when no forwarder
    // listens there. Another program holding the port is named by socatRuntimeStatus only.
    std::optional<std::int32_t> processIdentifier;
    SocatRuntimeStatus socatRuntimeStatus = SocatRuntimeStatus::notListening();
    // The kind of lastError, when it has one the window can explain.
    std::optional<ServiceErrorKind> lastErrorKind;
    // Present while the last target lookup failed and the cached target is in use.
    std::optional<TargetLookupFallback> lookupFallback;
    // When a target lookup last succeeded in this run; absent until one has.
    std::optional<std::chrono::system_clock::time_point> lastSuccessfulLookupAt;
    // Connections a forwarder on the local port has accepted and still holds open; absent
    // when no forwarder listens there or the probe cannot count them.
    std::optional<std::int64_t> connections;
    // Whether the listening forwarder's target accepts connections; absent while no forwarder
    // listens, without a target, or before the first probe.
    std::optional<TargetReachability> targetReachability;
    // The operation replaced the running forwarder with one on the new settings (a save that
    // changed the listen address, discovery URL or target while forwarding ran).
    bool forwarderRestarted = false;
    // While the discovery server swings between targets: the targets it gave of late, in the
    // order first seen (the forwarder stays on currentTarget until it settles); else empty.
    std::vector<TargetEndpoint> flappingTargets;

    bool operator==(const ServiceSnapshot& other) const = default;
};

} // namespace BrevantCore
