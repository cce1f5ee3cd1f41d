/*
 * Walks bytes one UTF-8 sequence at a time, with one function that judges the sequence at a
 * position and two loops that either replace what it rejects or stop there. A rejected sequence
 * reports at least one byte to skip, so the repair loop moves forward on any input.
 */
#include "BrevantCore/Support/Utf8Decoder.h"

namespace BrevantCore {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The cast matters where char is signed: 0xC2 would otherwise be negative and fail the range
// comparisons.
unsigned char byteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

} // namespace

// Needs at < bytes.size(), and sets subpart only when it returns 0.
std::size_t Utf8Decoder::validSequenceLength(std::string_view bytes, std::size_t at, std::size_t& subpart)
{
    const unsigned char lead = byteAt(bytes, at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The allowed range of the second byte rules out overlong forms, surrogates and values
    // above U+10FFFF (Unicode, table "Well-Formed UTF-8 Byte Sequences").
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would encode a value that fits in two bytes; ED followed by
        // more than 9F would reach the surrogates at U+D800.
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        subpart = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) {
            subpart = i;
            return 0;
        }
        const unsigned char next = byteAt(bytes, at + i);
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (next < low || next > high) {
            // Counts only the bytes accepted so far, since the offending one may start a character
            // of its own: E2 82 41 gives subpart 2, so repaired writes one U+FFFD and then keeps
            // the "A".
            subpart = i;
            return 0;
        }
    }
    return length;
}

std::string Utf8Decoder::repaired(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 0;
        const std::size_t length = validSequenceLength(bytes, at, subpart);
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text.append(replacementCharacter);
            at += subpart;
        }
    }
    return text;
}

bool Utf8Decoder::isValid(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t subpart = 0;
        const std::size_t length = validSequenceLength(bytes, at, subpart);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

} // namespace BrevantCore
