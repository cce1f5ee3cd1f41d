#pragma once

#include "BrevantCore/Service/ServiceErrorKind.h"

#include <optional>
#include <string>

namespace BrevantCore {

// Why the last target lookup fell back to the cached target: forwarding goes on, but to a
// target that may have moved since. The description is the one the "WARNING: " log line
// carries; the kind is what the window explains in words.
struct TargetLookupFallback {
    std::string failure;
    std::optional<ServiceErrorKind> failureKind;

    bool operator==(const TargetLookupFallback& other) const = default;
};

} // namespace BrevantCore
