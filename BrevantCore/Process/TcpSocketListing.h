#pragma once

#include "BrevantCore/Models/IpAddress.h"

#include <cstdint>
#include <vector>

namespace BrevantCore {

// Lists the TCP sockets of one local port from the kernel's socket table.
class TcpSocketListing {
public:
    // Kernel TCP states (include/net/tcp_states.h), used as bits of a state mask.
    enum State : std::uint32_t { established = 1, timeWait = 6, listening = 10 };
    static constexpr std::uint32_t bit(State state) { return 1u << state; }

    struct Entry {
        IpAddress localAddress = IpAddress::v4({});
        std::uint16_t localPort = 0;
        std::uint16_t remotePort = 0;
        int state = 0;
        std::uint32_t userIdentifier = 0;
        // 0 for a socket no process holds any more (an orphan on its way out).
        std::uint64_t inode = 0;
    };

    // Which address families to list. Each family asked for any state but listening costs
    // a walk over the kernel's whole table of connections (about a millisecond here), so a
    // question that can only match one family asks only that one.
    enum class Families { ipv4, ipv6, both };

    virtual ~TcpSocketListing() = default;
    // Sockets whose local port is `port` and whose state is in `states`. Raises
    // std::system_error when the kernel cannot be asked.
    virtual std::vector<Entry> sockets(std::uint16_t port, std::uint32_t states, Families families) = 0;
};

} // namespace BrevantCore
