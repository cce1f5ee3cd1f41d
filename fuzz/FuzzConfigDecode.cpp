// Feeds arbitrary bytes through the config file's decoding and validation, the way a
// damaged or hand-edited config.json reaches Quorel.
#include "BrevantCore/Models/ForwarderConfig.h"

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
    } catch (const std::exception&) {
    }
    return 0;
}
