#pragma once

#include "BrevantCore/Process/AddressResolving.h"

namespace BrevantCore {

// Resolves host names with getaddrinfo (the hosts file, then DNS) and lists the interface
// addresses with getifaddrs. A literal address is never looked up.
class SystemAddressResolver final : public AddressResolving {
public:
    std::vector<IpAddress> addresses(const std::string& host) override;
    std::vector<IpAddress> ownAddresses() override;
};

} // namespace BrevantCore
