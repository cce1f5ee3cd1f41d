// The discovery endpoint's Location header ends up in the forwarder's command line, so no
// host with characters the forwarder treats specially may ever come out of it.
#include "BrevantCore/Networking/TargetResolver.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    try {
        const auto target = BrevantCore::TargetResolver::parseLocation(value);
        if (target.host().empty() || target.port() < 1 || target.port() > 65535 ||
            !BrevantCore::TargetEndpoint::isAcceptableHost(target.host())) {
            __builtin_trap();
        }
        for (char c : target.host()) {
            if (c == ',' || c == '!' || c == ' ' || c == '(' || c == ')' || c == '[' || c == ']' ||
                c == '\'' || c == '"' || c == '\\' || c == '{' || c == '}' || c == '%') {
                __builtin_trap();
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
