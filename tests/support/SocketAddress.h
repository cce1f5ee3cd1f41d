#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace BrevantTest {

// A numeric IPv4 or IPv6 address with a port, ready for bind and connect.
class SocketAddress {
public:
    // Raises std::invalid_argument for a host that is not a numeric address.
    SocketAddress(const std::string& host, std::uint16_t port);

    int family() const { return storage_.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t size() const { return length_; }

    // The local port a bound socket got.
    static std::uint16_t localPort(int fd);

private:
    sockaddr_storage storage_{};
    socklen_t length_ = 0;
};

} // namespace BrevantTest
