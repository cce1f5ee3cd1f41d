#pragma once

#include <string_view>

namespace BrevantCore {

// Trimming of white space and line breaks, ASCII and Unicode (UTF-8), as hosts and Location
// values are trimmed before they are read.
class UnicodeWhitespace {
public:
    static std::string_view trimmed(std::string_view text);
};

} // namespace BrevantCore
