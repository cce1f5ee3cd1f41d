#pragma once

#include "BrevantCore/Process/AddressResolving.h"
#include "BrevantCore/Process/ConnectionCountCache.h"
#include "BrevantCore/Process/ListenerProbing.h"
#include "BrevantCore/Process/SocketOwnerScan.h"
#include "BrevantCore/Process/TcpSocketListing.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// Names the processes on a local TCP port by asking the kernel's socket table for that port
// and looking up which processes hold the sockets it found, reading /proc only as far as
// the question needs (the listener: up to the first holder). A socket counts when its
// local end is on the listen address by ListenEndpoint's rule, the same one the lsof probe
// applies: listening there, or accepted there; a client whose far end is the port is not
// on it. Where the kernel cannot be asked (no sock_diag), the fallback probe answers
// instead, when there is one.
class KernelListenerProbe final : public ListenerProbing {
public:
    // The netlink socket table, /proc and the system's resolver (for a listen host that is
    // a name) unless told otherwise.
    explicit KernelListenerProbe(std::shared_ptr<ListenerProbing> fallback = nullptr,
                                 std::shared_ptr<TcpSocketListing> table = nullptr,
                                 SocketOwnerScan owners = SocketOwnerScan(),
                                 std::shared_ptr<AddressResolving> resolver = nullptr,
                                 std::shared_ptr<ProcessActivityReading> activity = nullptr);

    std::optional<ListenerProcess> listener(const std::string& host, std::int64_t port) override;
    std::vector<ListenerProcess> processes(const std::string& host, std::int64_t port) override;
    // Sockets accepted on the port that a process still holds; nothing when the kernel cannot
    // be asked. Given the listener, the last count stands while the listener has not run
    // since (ConnectionCountCache).
    std::optional<std::int64_t> acceptedConnections(const std::string& host, std::int64_t port,
                                                    std::optional<std::int32_t> listener) override;

private:
    std::vector<TcpSocketListing::Entry> sockets(const std::string& host, std::int64_t port,
                                                 std::uint32_t states,
                                                 TcpSocketListing::Families families) const;

    ConnectionCountCache counts_;
    std::shared_ptr<ListenerProbing> fallback_;
    std::shared_ptr<TcpSocketListing> table_;
    SocketOwnerScan owners_;
    std::shared_ptr<AddressResolving> resolver_;
    // The listener found last. While that process still holds one of the listening sockets
    // it is the answer, without a walk through every process (a socket's inode is never
    // reused while it is open, so a new process under a reused pid cannot hold it).
    std::mutex lastListenerMutex_;
    std::optional<std::int32_t> lastListener_;
};

} // namespace BrevantCore
