#pragma once

#include <string>

namespace BrevantCore {

// The outcome of one connect to a TCP endpoint: it was accepted, or why not. `detail` is the
// platform's own text for the failure ("Connection refused", "Name or service not known")
// or says how long the probe waited; it is empty when the connect was accepted.
struct ConnectProbeResult {
    enum class Outcome {
        connected,
        // Something answered that nobody listens there.
        refused,
        // No answer within the probe's bound.
        timedOut,
        // The network or the host cannot be reached from here.
        unreachable,
        // The host name does not resolve.
        nameNotResolved,
        // Any other failure of the platform's.
        failed,
        // Called off before it had an answer (quitting): no verdict on the endpoint.
        cancelled,
    };

    Outcome outcome = Outcome::failed;
    std::string detail;

    bool connected() const { return outcome == Outcome::connected; }
    bool cancelled() const { return outcome == Outcome::cancelled; }

    bool operator==(const ConnectProbeResult& other) const = default;
};

} // namespace BrevantCore
