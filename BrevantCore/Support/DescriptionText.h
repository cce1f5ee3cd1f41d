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
};

} // namespace BrevantCore
