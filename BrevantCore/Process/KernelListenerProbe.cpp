#include "BrevantCore/Process/KernelListenerProbe.h"

#include "BrevantCore/Process/NetlinkSocketTable.h"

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
                                         std::shared_ptr<TcpSocketListing> table, SocketOwnerScan owners)
    : fallback_(std::move(fallback)),
      table_(table ? std::move(table) : std::make_shared<NetlinkSocketTable>()), owners_(std::move(owners))
{
}

bool KernelListenerProbe::matchesHost(const std::string& localAddress, const std::string& host)
{
    // Only the default loopback address is checked: a forwarder bound to it must not be
    // mistaken for one bound to all addresses or to the IPv6 loopback.
    return host != "127.0.0.1" || localAddress == "127.0.0.1";
}

std::vector<TcpSocketListing::Entry> KernelListenerProbe::sockets(const std::string& host, std::int64_t port,
                                                                  std::uint32_t states) const
{
    std::vector<TcpSocketListing::Entry> matching;
    // Only an IPv4 socket can have the local address 127.0.0.1 (an IPv6 one reads ::ffff:...).
    const auto families =
        host == "127.0.0.1" ? TcpSocketListing::Families::ipv4 : TcpSocketListing::Families::both;
    for (auto& entry : table_->sockets(static_cast<std::uint16_t>(port), states, families)) {
        if (matchesHost(entry.localAddress, host)) {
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
        listening = sockets(host, port, TcpSocketListing::bit(TcpSocketListing::listening));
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
        held = sockets(host, port, anyHeldState);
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
                                                                     std::int64_t port)
{
    if (!isPort(port)) {
        return std::nullopt;
    }
    try {
        return static_cast<std::int64_t>(
            sockets(host, port, TcpSocketListing::bit(TcpSocketListing::established)).size());
    } catch (const std::system_error&) {
        // Counting through lsof would cost every snapshot a full scan; unknown instead.
        return std::nullopt;
    }
}

} // namespace BrevantCore
