#pragma once

#include <cstdint>
#include <string>

namespace BrevantCore {

// One process found holding a TCP socket on a local port: its command name exactly as the
// listener look-up prints it, and its process identifier.
struct ListenerProcess {
    std::string commandName;
    std::int32_t processIdentifier = 0;

    // Forwarders are told from other programs by name: "socat" anywhere, in any letter case.
    bool isSocat() const;

    bool operator==(const ListenerProcess& other) const = default;
};

} // namespace BrevantCore
