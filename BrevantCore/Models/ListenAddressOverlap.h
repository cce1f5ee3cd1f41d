#pragma once

#include <cstdint>
#include <string>

namespace BrevantCore {

// Whether two forwarders' listen addresses would take the same socket, decided from the
// configured texts alone (loading a config file looks nothing up): the same port, and hosts
// that name the same address once the spellings are set aside ("127.0.0.1", "localhost",
// "::ffff:127.0.0.1"; "::1" and "0:0::1"), or either host the wildcard (0.0.0.0 or ::),
// which takes the port on every address. Other host names count as the same when they are
// spelled the same, in any letter case.
class ListenAddressOverlap {
public:
    static bool between(const std::string& hostA, std::int64_t portA, const std::string& hostB,
                        std::int64_t portB);
};

} // namespace BrevantCore
