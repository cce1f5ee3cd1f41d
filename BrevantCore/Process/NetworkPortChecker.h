#pragma once

#include "BrevantCore/Process/PortChecking.h"
#include "BrevantCore/Process/TcpConnectProbe.h"

#include <chrono>

namespace BrevantCore {

// Tells whether something accepts TCP connections on a host and port by connecting and
// closing at once. One second bounds the whole check, name resolution included; a refusal,
// an unreachable or unresolvable host and no answer in time all read as false. Never raises.
class NetworkPortChecker final : public PortChecking {
public:
    static constexpr std::chrono::milliseconds timeLimit{1000};

    bool isListening(const std::string& host, std::int64_t port) override;

private:
    TcpConnectProbe probe_;
};

} // namespace BrevantCore
