#pragma once

#include "BrevantCore/Models/IpAddress.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Process/AddressResolving.h"

#include <cstdint>
#include <string>

namespace BrevantCore {

// The local address the forwarder listens on (the configured listen host and port) and the
// questions Quorel asks about it. The forwarder manager and the listener probes all answer
// them here, so that every part applies the same rules.
class ListenEndpoint {
public:
    // `resolver` must outlive this object; nothing is looked up before a question needs it.
    ListenEndpoint(std::string host, std::int64_t port, AddressResolving& resolver);

    const std::string& host() const { return host_; }
    std::int64_t port() const { return port_; }

    // True when a connection to `target` would come back into this listener: the target
    // port is the listen port and the target host stands for a loopback, wildcard or own
    // address of this machine. socat would then connect to itself for every connection it
    // forks for, until the machine runs out of processes. The target host is resolved only
    // when the ports are equal.
    bool isReachedBy(const TargetEndpoint& target) const;

private:
    std::string host_;
    std::int64_t port_;
    AddressResolving& resolver_;
};

} // namespace BrevantCore
