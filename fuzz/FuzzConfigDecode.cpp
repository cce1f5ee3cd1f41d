// Feeds arbitrary bytes through the config file's decoding and validation, the way a
// damaged or hand-edited config.json reaches Quorel.
#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Process/SocatCommand.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto config = BrevantCore::ForwarderConfig::fromJson(nlohmann::json::parse(text)).validated();
        // A configuration that loads must survive its own round trip unchanged.
        const auto again = BrevantCore::ForwarderConfig::fromJson(config.toJson());
        if (!(again == config)) {
            __builtin_trap();
        }
        // Whatever the file holds, no more recent ports are kept than the app would write.
        if (config.recentListenPorts.size() > BrevantCore::ForwarderConfig::recentListenPortsLimit) {
            __builtin_trap();
        }
        // A stored target is read back unchecked; if a command line is built from it, its
        // port is the stored one and within 1-65535 (socat would wrap anything else).
        if (config.target) {
            try {
                const BrevantCore::SocatCommand command("/usr/bin/socat", config.listenHost,
                                                        config.listenPort, *config.target);
                const auto port = config.target->port();
                if (port < 1 || port > 65535 ||
                    !command.arguments().back().ends_with(":" + std::to_string(port) +
                                                          ",nodelay,keepalive")) {
                    __builtin_trap();
                }
            } catch (const BrevantCore::BrevantError&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
