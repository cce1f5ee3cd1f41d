#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace BrevantCore {

// Renders values inside error descriptions: texts as double-quoted literals with backslash
// escapes (a byte that is not part of valid UTF-8 as \x{FF}, so a description is always valid
// UTF-8), optional texts as `Optional("…")` or `nil`.
class DescriptionText {
public:
    static std::string quoted(std::string_view text);
    static std::string optionalQuoted(const std::optional<std::string>& text);
    // Outside text (a process name, a line socat wrote) made safe for one log line or one
    // line of the window: control characters (C0, DEL, C1) and the Unicode line and
    // paragraph separators become visible escapes in the same notation (\n, \u{1B},
    // \u{2028}), invalid UTF-8 bytes \x{FF}; everything else, quotes and backslashes
    // included, stays as it is. Applying it twice changes nothing more.
    static std::string visible(std::string_view text);
};

} // namespace BrevantCore
