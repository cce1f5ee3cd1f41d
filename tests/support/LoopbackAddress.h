#pragma once

#include <cstdint>
#include <string>

namespace BrevantTest {

// The loopback address of one family, and ports on it that nobody uses.
class LoopbackAddress {
public:
    enum class Family { ipv4, ipv6 };

    static std::string host(Family family) { return family == Family::ipv6 ? "::1" : "127.0.0.1"; }
    // Binds port 0, reads the port the kernel chose and closes the socket again, so that a
    // program under test can listen there. Raises std::system_error when that fails.
    static std::uint16_t unusedPort(Family family = Family::ipv4);
    // False on machines without an IPv6 loopback.
    static bool isAvailable(Family family);
};

} // namespace BrevantTest
