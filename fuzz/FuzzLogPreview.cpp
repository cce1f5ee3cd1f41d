// The log preview takes the raw tail of the service log, which may start in the middle of
// a line or a character.
#include "BrevantCore/Logging/LogPreviewFormatter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const auto maxLines = static_cast<std::int64_t>(static_cast<std::int8_t>(data[0]));
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto shown = BrevantCore::LogPreviewFormatter::displayText(text, maxLines);
    if (shown.size() > text.size() + 256) {
        __builtin_trap();
    }
    return 0;
}
