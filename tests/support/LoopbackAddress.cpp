#include "support/LoopbackAddress.h"

#include "support/PortReservation.h"
#include "support/SocketAddress.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace BrevantTest {

namespace {

// The kernel hands out the ports of its ephemeral range by itself, to every bind to port 0
// and as the source port of every connect, to any process of the machine: a port taken from
// there is anybody's again while the program under test does not listen on it (before its
// start, after a kill), and another test's forwarder once took one. The ports handed out here
// come from the range the end-to-end harness uses, minus the ephemeral one, where only
// explicit binds go.
std::vector<std::uint16_t> claimablePorts()
{
    int low = 32768;
    int high = 60999;
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    in >> low >> high;
    std::vector<std::uint16_t> ports;
    for (int port = 21000; port < 30000; ++port) {
        if (port < low || port > high) {
            ports.push_back(static_cast<std::uint16_t>(port));
        }
    }
    if (ports.empty()) {
        for (int port = high + 1; port <= 65535; ++port) {
            ports.push_back(static_cast<std::uint16_t>(port));
        }
    }
    // In an order of this process's own, so that test processes started together do not
    // all try the same ports first.
    std::mt19937 random(std::random_device{}());
    std::shuffle(ports.begin(), ports.end(), random);
    return ports;
}

// Binds a listener to the address the way the forwarder does (SO_REUSEADDR) and closes it
// again: the errno of a failure, or 0. An IPv6 wildcard listens dual-stack, so that it fails
// for a listener on any address of either family.
int listenError(const SocketAddress& address)
{
    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    const int on = 1;
    const int off = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.family() == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    const int result = ::bind(fd, address.get(), address.size()) == 0 && ::listen(fd, 1) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Nobody listens on the port on any address; without IPv6 the IPv4 wildcard has to do.
bool nobodyListens(std::uint16_t port)
{
    const int error = listenError(SocketAddress("::", port));
    if (error == EAFNOSUPPORT || error == EADDRNOTAVAIL) {
        return listenError(SocketAddress("0.0.0.0", port)) == 0;
    }
    return error == 0;
}

} // namespace

std::uint16_t LoopbackAddress::unusedPort(Family family)
{
    static std::mutex mutex;
    static const std::vector<std::uint16_t> candidates = claimablePorts();
    static std::size_t next = 0;
    std::lock_guard lock(mutex);
    for (std::size_t tried = 0; tried < candidates.size(); ++tried) {
        const auto port = candidates[next];
        next = (next + 1) % candidates.size();
        if (!PortReservation::claim(port)) {
            continue;
        }
        if (!nobodyListens(port)) {
            PortReservation::release(port);
            continue;
        }
        // The family's own loopback: without it there is no port of that family to give.
        if (const int error = listenError(SocketAddress(host(family), port))) {
            PortReservation::release(port);
            if (error == EADDRINUSE) {
                continue;
            }
            throw std::system_error(error, std::generic_category(), "bind " + host(family));
        }
        return port;
    }
    throw std::system_error(EADDRINUSE, std::generic_category(),
                            "no free port to claim in " + PortReservation::folder().string());
}

bool LoopbackAddress::isAvailable(Family family)
{
    return listenError(SocketAddress(host(family), 0)) == 0;
}

} // namespace BrevantTest
