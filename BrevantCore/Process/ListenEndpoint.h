#pragma once

#include "BrevantCore/Models/IpAddress.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Process/AddressResolving.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

    // True when a socket whose local end is `local`:`port` is on this listen address: the
    // same port, and an address the listen host stands for as socat binds it (a name by its
    // IPv4 addresses, since the forwarder listens on IPv4 unless the host is an IPv6 literal),
    // or any address of the listener's family when the host is the wildcard (0.0.0.0, or ::
    // which takes IPv4 as well). A socket bound to the wildcard is not on a specific listen
    // address, nor one on the other loopback address. An IPv4-mapped address counts as the
    // IPv4 address it names. Every listener probe decides with this which sockets are ours
    // to look at.
    bool holdsSocket(const IpAddress& local, std::int64_t port) const;

    // The host a connect test of this listen address should try: the address socat binds
    // (a name by its first IPv4 address), so that a listener on the other loopback address
    // of a name such as "localhost" is not taken for one on ours. The host itself when it
    // is a literal or does not resolve.
    std::string connectHost() const;

private:
    // The addresses socat binds for the listen host; resolved once, on first use.
    const std::vector<IpAddress>& bindAddresses() const;

    std::string host_;
    std::int64_t port_;
    AddressResolving& resolver_;
    mutable std::optional<std::vector<IpAddress>> bindAddresses_;
};

} // namespace BrevantCore
