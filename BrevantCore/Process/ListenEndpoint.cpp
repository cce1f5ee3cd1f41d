#include "BrevantCore/Process/ListenEndpoint.h"

#include <algorithm>

namespace BrevantCore {

ListenEndpoint::ListenEndpoint(std::string host, std::int64_t port, AddressResolving& resolver)
    : host_(std::move(host)), port_(port), resolver_(resolver)
{
}

bool ListenEndpoint::isReachedBy(const TargetEndpoint& target) const
{
    if (target.port() != port_) {
        return false;
    }
    const auto targets = resolver_.addresses(target.host());
    if (targets.empty()) {
        return false;
    }
    // A connection to the wildcard address goes to this machine as well. Which of its
    // addresses the listener is bound to is not asked: the same port on any of them is close
    // enough to a loop to refuse, and no real target lives on this machine's listen port.
    const auto own = resolver_.ownAddresses();
    return std::any_of(targets.begin(), targets.end(), [&](const IpAddress& address) {
        return address.isLoopback() || address.isUnspecified() ||
               std::any_of(own.begin(), own.end(),
                           [&](const IpAddress& mine) { return mine.sameAddress(address); });
    });
}

} // namespace BrevantCore
