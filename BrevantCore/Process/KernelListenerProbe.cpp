#include "BrevantCore/Process/KernelListenerProbe.h"

#include "BrevantCore/Process/ListenEndpoint.h"
#include "BrevantCore/Process/NetlinkSocketTable.h"
#include "BrevantCore/Process/SystemAddressResolver.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace BrevantCore {

namespace {

// Every state but TIME_WAIT: those sockets belong to no process any more.
constexpr std::uint32_t anyHeldState = ~TcpSocketListing::bit(TcpSocketListing::timeWait);

bool isPort(std::int64_t port)
{
    return port > 0 && port <= 65535;
}

std::set<std::uint64_t> inodesOf(const std::vector<TcpSocketListing::Entry>& entries)
{
    std::set<std::uint64_t> inodes;
    for (const auto& entry : entries) {
        if (entry.inode != 0) {
            inodes.insert(entry.inode);
        }
    }
    return inodes;
}

} // namespace

KernelListenerProbe::KernelListenerProbe(std::shared_ptr<ListenerProbing> fallback,
                                         std::shared_ptr<TcpSocketListing> table, SocketOwnerScan owners,
                                         std::shared_ptr<AddressResolving> resolver,
                                         std::shared_ptr<ProcessActivityReading> activity)
    : counts_(std::move(activity)), fallback_(std::move(fallback)),
      table_(table ? std::move(table) : std::make_shared<NetlinkSocketTable>()), owners_(std::move(owners)),
      resolver_(resolver ? std::move(resolver) : std::make_shared<SystemAddressResolver>())
{
}

std::vector<TcpSocketListing::Entry> KernelListenerProbe::sockets(const std::string& host, std::int64_t port,
                                                                  std::uint32_t states,
                                                                  TcpSocketListing::Families families) const
{
    const ListenEndpoint endpoint(host, port, *resolver_);
    std::vector<TcpSocketListing::Entry> matching;
    for (auto& entry : table_->sockets(static_cast<std::uint16_t>(port), states, families)) {
        if (endpoint.holdsSocket(entry.localAddress, entry.localPort)) {
            matching.push_back(std::move(entry));
        }
    }
    return matching;
}

std::optional<ListenerProcess> KernelListenerProbe::listener(const std::string& host, std::int64_t port)
{
    if (!isPort(port)) {
        return std::nullopt;
    }
    std::vector<TcpSocketListing::Entry> listening;
    try {
        listening = sockets(host, port, TcpSocketListing::bit(TcpSocketListing::listening),
                            TcpSocketListing::Families::both);
    } catch (const std::system_error&) {
        if (fallback_) {
            return fallback_->listener(host, port);
        }
        throw;
    }
    const auto inodes = inodesOf(listening);
    std::vector<SocketOwnerScan::Owner> found;
    {
        std::lock_guard lock(lastListenerMutex_);
        if (lastListener_ && !inodes.empty()) {
            found = owners_.heldBy(*lastListener_, inodes);
        }
    }
    if (found.empty()) {
        found = owners_.first(inodes);
    }
    std::lock_guard lock(lastListenerMutex_);
    if (found.empty()) {
        lastListener_.reset();
        return std::nullopt;
    }
    lastListener_ = found.front().processIdentifier;
    return ListenerProcess{found.front().commandName, found.front().processIdentifier};
}

std::vector<ListenerProcess> KernelListenerProbe::processes(const std::string& host, std::int64_t port)
{
    if (!isPort(port)) {
        return {};
    }
    std::vector<TcpSocketListing::Entry> held;
    try {
        held = sockets(host, port, anyHeldState, TcpSocketListing::Families::both);
    } catch (const std::system_error&) {
        if (fallback_) {
            return fallback_->processes(host, port);
        }
        throw;
    }
    std::vector<ListenerProcess> result;
    for (const auto& owner : owners_.all(inodesOf(held))) {
        result.push_back(ListenerProcess{owner.commandName, owner.processIdentifier});
    }
    return result;
}

std::optional<std::int64_t> KernelListenerProbe::acceptedConnections(const std::string& host,
                                                                     std::int64_t port,
                                                                     std::optional<std::int32_t> listener)
{
    if (!isPort(port)) {
        return std::nullopt;
    }
    // Every family asked for costs a walk over the kernel's whole connection table. A
    // forwarder on one IPv4 address accepts IPv4 connections only, and no dual-stack socket
    // (which would hold mapped ones) can listen on the same port beside it.
    const auto literal = IpAddress::parse(host);
    const auto families = literal && literal->family() == IpAddress::Family::v4 && !literal->isUnspecified()
                              ? TcpSocketListing::Families::ipv4
                              : TcpSocketListing::Families::both;
    // A connection counts while a process holds its accepted socket, whatever its state: one
    // the client has half-closed is still forwarded. Sockets still waiting in the backlog are
    // held by nobody yet (inode 0); the listener runs to accept each of them.
    const std::uint32_t held = anyHeldState & ~TcpSocketListing::bit(TcpSocketListing::listening);
    try {
        return counts_.get(listener, host, port, [&] {
            const auto entries = sockets(host, port, held, families);
            return static_cast<std::int64_t>(std::count_if(
                entries.begin(), entries.end(), [](const auto& entry) { return entry.inode != 0; }));
        });
    } catch (const std::system_error&) {
        // Counting through lsof would cost every snapshot a full scan; unknown instead.
        return std::nullopt;
    }
}

} // namespace BrevantCore
