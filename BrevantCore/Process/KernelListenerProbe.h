#pragma once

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
// the question needs (the listener: up to the first holder). A socket counts when its LOCAL
// port is the port: listening on it, or accepted on it; a client elsewhere whose remote
// port happens to be the port is not on the port. Where the kernel cannot be asked (no
// sock_diag), the fallback probe answers instead, when there is one.
class KernelListenerProbe final : public ListenerProbing {
public:
    // The netlink socket table and /proc unless told otherwise.
    explicit KernelListenerProbe(std::shared_ptr<ListenerProbing> fallback = nullptr,
                                 std::shared_ptr<TcpSocketListing> table = nullptr,
                                 SocketOwnerScan owners = SocketOwnerScan());

    std::optional<ListenerProcess> listener(const std::string& host, std::int64_t port) override;
    std::vector<ListenerProcess> processes(const std::string& host, std::int64_t port) override;
    // Established sockets accepted on the port; nothing when the kernel cannot be asked.
    std::optional<std::int64_t> acceptedConnections(const std::string& host, std::int64_t port) override;

    // Whether a socket whose local address reads `localAddress` belongs to a forwarder
    // bound to `host`.
    static bool matchesHost(const std::string& localAddress, const std::string& host);

private:
    std::vector<TcpSocketListing::Entry> sockets(const std::string& host, std::int64_t port,
                                                 std::uint32_t states) const;

    std::shared_ptr<ListenerProbing> fallback_;
    std::shared_ptr<TcpSocketListing> table_;
    SocketOwnerScan owners_;
    // The listener found last. While that process still holds one of the listening sockets
    // it is the answer, without a walk through every process (a socket's inode is never
    // reused while it is open, so a new process under a reused pid cannot hold it).
    std::mutex lastListenerMutex_;
    std::optional<std::int32_t> lastListener_;
};

} // namespace BrevantCore
