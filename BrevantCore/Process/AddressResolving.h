#pragma once

#include "BrevantCore/Models/IpAddress.h"

#include <string>
#include <vector>

namespace BrevantCore {

// Turns the host texts of the configuration into addresses, and names this machine's own
// addresses: what it takes to tell whether a target or a socket is our own listen address.
class AddressResolving {
public:
    virtual ~AddressResolving() = default;
    // Every address the host stands for: a literal as itself, a name as the system resolves
    // it. Empty when it cannot be resolved (never raises).
    virtual std::vector<IpAddress> addresses(const std::string& host) = 0;
    // The addresses of this machine's network interfaces (loopback included).
    virtual std::vector<IpAddress> ownAddresses() = 0;
};

} // namespace BrevantCore
