// The listener look-up parses whatever the system tool prints about a port.
#include "BrevantCore/Process/LsofListenerProbe.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string output(reinterpret_cast<const char*>(data), size);
    for (const char* host : {"127.0.0.1", "0.0.0.0"}) {
        const auto listener = BrevantCore::LsofListenerProbe::parse(output, host, 18082);
        const auto all = BrevantCore::LsofListenerProbe::parseProcesses(output, host, 18082);
        // Whatever listens also holds a socket on the port.
        if (listener && all.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
