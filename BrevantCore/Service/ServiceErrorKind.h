#pragma once

#include <exception>
#include <optional>
#include <string>

namespace BrevantCore {

// What kind of failure a service error is, as far as a user needs to know to act on it: the
// window explains each kind in words, while the error's description stays the exact record.
// Failures that fit no kind have none, and are shown by their description alone.
enum class ServiceErrorKind {
    discoveryUnreachable,
    discoveryTimedOut,
    missingLocation,
    badLocation,
    notHTTP,
    tlsUntrusted,
    portOccupied,
    socatMissing,
    socatNotRunnable,
    socatExitedAtOnce,
    socatNotListening,
    targetIsListenAddress,
    invalidListenPort,
    configNotWritable
};

// The step of an operation a failure came from. A platform error means different things
// in different steps: "No such file or directory" while launching is a missing socat,
// while saving it is a configuration folder that cannot be written.
enum class FailureStep { targetLookup, forwarderStart, configurationSave, other };

// The kind of the given failure, or nothing when it fits none.
std::optional<ServiceErrorKind> classifyFailure(const std::exception_ptr& failure, FailureStep step);

} // namespace BrevantCore
