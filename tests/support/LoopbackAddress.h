#pragma once

#include <cstdint>
#include <string>

namespace BrevantTest {

// The loopback address of one family, and ports on it that nobody uses.
class LoopbackAddress {
public:
    enum class Family { ipv4, ipv6 };

    static std::string host(Family family) { return family == Family::ipv6 ? "::1" : "127.0.0.1"; }
    // A port that nobody listens on, on any address, for a program under test to listen on
    // later, maybe seconds later on a loaded machine. Until this process ends nobody else is
    // given it either: it lies outside the kernel's ephemeral range, so no bind to port 0 and
    // no outgoing connection anywhere on the machine gets it, and it is claimed against every
    // other test process (see PortReservation). Raises std::system_error when the family's
    // loopback cannot be bound.
    static std::uint16_t unusedPort(Family family = Family::ipv4);
    // False on machines without an IPv6 loopback.
    static bool isAvailable(Family family);
};

} // namespace BrevantTest
