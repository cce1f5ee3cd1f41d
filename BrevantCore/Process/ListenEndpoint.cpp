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

const std::vector<IpAddress>& ListenEndpoint::bindAddresses() const
{
    if (!bindAddresses_) {
        if (const auto literal = IpAddress::parse(host_)) {
            bindAddresses_ = std::vector<IpAddress>{*literal};
        } else {
            // TCP-LISTEN resolves a name for IPv4 only ("localhost" is 127.0.0.1, not ::1).
            auto all = resolver_.addresses(host_);
            std::erase_if(all,
                          [](const IpAddress& a) { return a.unmapped().family() != IpAddress::Family::v4; });
            bindAddresses_ = std::move(all);
        }
    }
    return *bindAddresses_;
}

std::string ListenEndpoint::connectHost() const
{
    if (IpAddress::parse(host_) || bindAddresses().empty()) {
        return host_;
    }
    return bindAddresses().front().unmapped().text();
}

bool ListenEndpoint::holdsSocket(const IpAddress& local, std::int64_t port) const
{
    if (port != port_) {
        return false;
    }
    const IpAddress address = local.unmapped();
    return std::any_of(bindAddresses().begin(), bindAddresses().end(), [&](const IpAddress& bound) {
        if (bound.isUnspecified()) {
            // "::" listens dual-stack and takes IPv4 too; "0.0.0.0" takes IPv4 only.
            return bound.family() == IpAddress::Family::v6 || address.family() == IpAddress::Family::v4;
        }
        return bound.sameAddress(address);
    });
}

} // namespace BrevantCore
