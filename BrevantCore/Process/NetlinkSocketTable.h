#pragma once

#include "BrevantCore/Process/TcpSocketListing.h"

namespace BrevantCore {

// The kernel's table of TCP sockets, asked over sock_diag netlink for one local port at a
// time: the kernel filters by port and state, so the cost follows the sockets on that port,
// not every socket of the machine.
class NetlinkSocketTable final : public TcpSocketListing {
public:
    // Raises std::system_error when there is no sock_diag (a kernel without it, a sandbox
    // that forbids netlink sockets).
    std::vector<Entry> sockets(std::uint16_t port, std::uint32_t states, Families families) override;
};

} // namespace BrevantCore
