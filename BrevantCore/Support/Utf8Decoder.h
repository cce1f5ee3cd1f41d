#pragma once

#include <string>
#include <string_view>

namespace BrevantCore {

// Strict UTF-8 checking and repair. The service log is read from a byte-wise cut, so a
// character split at the cut, or bytes some other program wrote into the file, must show as
// U+FFFD instead of reaching the screen as broken text.
class Utf8Decoder {
public:
    // Every invalid or truncated sequence becomes one U+FFFD per maximal subpart (as the
    // Unicode standard recommends and common decoders do); valid text passes unchanged.
    // Overlong forms, surrogates and code points above U+10FFFF count as invalid.
    static std::string repaired(std::string_view bytes);
    static bool isValid(std::string_view bytes);

private:
    // Length of the valid sequence at `at`, or 0 with `subpart` set to the bytes to replace.
    static std::size_t validSequenceLength(std::string_view bytes, std::size_t at, std::size_t& subpart);
};

} // namespace BrevantCore
