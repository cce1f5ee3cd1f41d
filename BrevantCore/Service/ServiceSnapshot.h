#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/ServiceStatus.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Process/SocatRuntimeStatus.h"
#include "BrevantCore/Service/ServiceErrorKind.h"
#include "BrevantCore/Service/TargetLookupFallback.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace BrevantCore {

// A value copy of everything the window and the tray show about the service, taken at the
// end of every controller operation.
struct ServiceSnapshot {
    ServiceStatus status = ServiceStatus::stopped;
    ForwarderConfig config = ForwarderConfig::defaults();
    std::optional<TargetEndpoint> currentTarget;
    std::optional<std::chrono::system_clock::time_point> lastCheckAt;
    std::optional<std::string> lastError;
    // Whoever listens on the local port; absent when nobody does or the pid is unknown (0).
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

    bool operator==(const ServiceSnapshot& other) const = default;
};

} // namespace BrevantCore
