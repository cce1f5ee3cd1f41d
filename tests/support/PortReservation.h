#pragma once

#include <cstdint>
#include <filesystem>

namespace BrevantTest {

// Port numbers that test processes hand to the programs they test, kept apart between all
// test processes running side by side, of every build, the end-to-end tests' included: a
// claim is an flock on <TMPDIR or /tmp>/quorel-e2e-ports/<port>.lock, the same files the
// end-to-end harness claims its ports with. The descriptor stays open until the process
// ends, and the kernel drops the lock then, however it ends.
class PortReservation {
public:
    // True when the port is now this process's; false when another claim holds it (this
    // process's own earlier claim too) or the claim file cannot be made.
    static bool claim(std::uint16_t port);
    // Gives back a port claimed here that turned out to be in use.
    static void release(std::uint16_t port);

    static std::filesystem::path folder();
};

} // namespace BrevantTest
