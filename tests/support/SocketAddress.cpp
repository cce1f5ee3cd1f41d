/*
 * Turns a numeric host and a port into the sockaddr that socket calls take, and reads the port
 * back from a bound socket.
 */
#include "support/SocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace BrevantTest {

SocketAddress::SocketAddress(const std::string& host, std::uint16_t port)
{
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage_);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage_);
    // inet_pton returns 1 only for valid text of the given family, so "::1" goes on to the IPv6
    // branch and "localhost" ends in the throw.
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length_ = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length_ = sizeof(sockaddr_in6);
    } else {
        throw std::invalid_argument("not a numeric address: " + host);
    }
}

std::uint16_t SocketAddress::localPort(int fd)
{
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "getsockname");
    }
    // The family tells which layout to read. The port is in network byte order: bytes 1F 90 become
    // 8080.
    if (bound.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    }
    return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

} // namespace BrevantTest
