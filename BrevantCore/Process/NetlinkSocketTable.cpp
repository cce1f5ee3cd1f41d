/*
 * Lists TCP sockets on one local port by asking the kernel over a sock_diag netlink socket. Each
 * call opens its own socket and sends one dump request per address family wanted, IPv4 before
 * IPv6, appending the answers to one list. A dump is read to its end before the next is sent,
 * because both share the socket and their answers would otherwise mix. Failures surface as
 * std::system_error, and the entries gathered so far are then discarded.
 */
#include "BrevantCore/Process/NetlinkSocketTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace BrevantCore {

namespace {

class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
    {
        // Throwing here means the destructor never runs, so close is not called with -1.
        if (fd_ < 0) {
            throw std::system_error(errno, std::generic_category(), "sock_diag netlink socket");
        }
    }
    ~NetlinkSocket() { ::close(fd_); }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// One dump request: the header, the family and states, and a filter program that keeps
// the sockets whose local port is the port asked for. The program is one comparison:
// on a match it jumps to its end (keep), otherwise one word past it (drop).
struct DumpRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
    rtattr filterAttribute;
    inet_diag_bc_op comparison;
    inet_diag_bc_op portOperand;
};
static_assert(sizeof(DumpRequest) ==
                  NLMSG_LENGTH(sizeof(inet_diag_req_v2)) + sizeof(rtattr) + 2 * sizeof(inet_diag_bc_op),
              "the filter must follow the request without padding");

// The netlink macros cast in C style; these are the same steps spelled for C++.
constexpr std::uint32_t aligned(std::uint32_t length)
{
    // Rounds up to the next multiple of 4: 17 becomes 20, while 16 stays 16.
    return (length + NLMSG_ALIGNTO - 1) & ~(NLMSG_ALIGNTO - 1);
}

template <typename Payload> const Payload* payload(const nlmsghdr* header)
{
    return reinterpret_cast<const Payload*>(reinterpret_cast<const char*>(header) +
                                            aligned(sizeof(nlmsghdr)));
}

IpAddress address(int family, const std::uint32_t* words)
{
    // The words hold the address in network byte order, so the bytes are copied as they lie,
    // without swapping. IPv4 uses only the first word.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);
    if (family == AF_INET6) {
        std::array<std::uint8_t, 16> v6{};
        std::copy(bytes, bytes + v6.size(), v6.begin());
        return IpAddress::v6(v6);
    }
    return IpAddress::v4({bytes[0], bytes[1], bytes[2], bytes[3]});
}

void dump(const NetlinkSocket& socket, int family, std::uint16_t port, std::uint32_t states,
          std::vector<TcpSocketListing::Entry>& into)
{
    DumpRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = static_cast<std::uint32_t>(family);
    message.request.sdiag_family = static_cast<std::uint8_t>(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // A bit mask in which bit n asks for state number n; the check on each received entry reads it
    // the same way.
    message.request.idiag_states = states;
    message.filterAttribute.rta_type = INET_DIAG_REQ_BYTECODE;
    message.filterAttribute.rta_len = sizeof(rtattr) + 2 * sizeof(inet_diag_bc_op);
    message.comparison.code = INET_DIAG_BC_S_EQ;
    // Jumps are counted in bytes from this operation. With 4 bytes per operation, 8 lands exactly
    // at the end of the program and 12 lands 4 bytes beyond it.
    message.comparison.yes = 2 * sizeof(inet_diag_bc_op);
    message.comparison.no = 3 * sizeof(inet_diag_bc_op);
    // The filter compares in host byte order, so the port goes in unswapped, unlike the ports in
    // the answer, which need ntohs.
    message.portOperand.no = port;

    // The zeroed nl_pid addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.fd(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        throw std::system_error(errno, std::generic_category(), "sock_diag request");
    }

    // Aligned so that message headers can be read in place. One receive may carry many messages,
    // and a dump may take many receives, hence the two loops.
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t received = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "sock_diag answer");
        }
        if (received == 0) {
            return;
        }
        std::size_t offset = 0;
        const auto size = static_cast<std::size_t>(received);
        while (offset + sizeof(nlmsghdr) <= size) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(buffer + offset);
            // A length below the header's own size could keep the offset from advancing, and one
            // past the received bytes would read stale data.
            if (header->nlmsg_len < sizeof(nlmsghdr) || offset + header->nlmsg_len > size) {
                break;
            }
            // Moves on before the message is examined, so that a later continue reaches the next
            // message instead of repeating this one.
            offset += aligned(header->nlmsg_len);
            if (header->nlmsg_type == NLMSG_DONE) {
                return;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                // An error message with code 0 is an acknowledgement; real errors arrive as
                // negative errno values, hence the sign change below.
                if (payload<nlmsgerr>(header)->error == 0) {
                    return;
                }
                throw std::system_error(-payload<nlmsgerr>(header)->error, std::generic_category(),
                                        "sock_diag");
            }
            // The length is checked before the payload is read as an inet_diag_msg.
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                header->nlmsg_len < aligned(sizeof(nlmsghdr)) + sizeof(inet_diag_msg)) {
                continue;
            }
            const auto* socketInfo = payload<inet_diag_msg>(header);
            TcpSocketListing::Entry entry;
            entry.localAddress = address(socketInfo->idiag_family, socketInfo->id.idiag_src);
            entry.localPort = ntohs(socketInfo->id.idiag_sport);
            entry.remotePort = ntohs(socketInfo->id.idiag_dport);
            entry.state = socketInfo->idiag_state;
            entry.userIdentifier = socketInfo->idiag_uid;
            entry.inode = socketInfo->idiag_inode;
            // The kernel applied the filter already; a kernel that ignored it is still right.
            if (entry.localPort == port && ((states >> entry.state) & 1u) != 0) {
                into.push_back(std::move(entry));
            }
        }
    }
}

} // namespace

std::vector<TcpSocketListing::Entry> NetlinkSocketTable::sockets(std::uint16_t port, std::uint32_t states,
                                                                 Families families)
{
    NetlinkSocket socket;
    std::vector<Entry> entries;
    // Each test excludes the opposite family, so a request for both passes the two of them.
    if (families != Families::ipv6) {
        dump(socket, AF_INET, port, states, entries);
    }
    if (families != Families::ipv4) {
        dump(socket, AF_INET6, port, states, entries);
    }
    return entries;
}

} // namespace BrevantCore
