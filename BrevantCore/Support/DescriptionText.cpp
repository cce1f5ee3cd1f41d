#include "BrevantCore/Support/DescriptionText.h"

#include "BrevantCore/Support/Utf8Decoder.h"

#include <cstdio>

namespace BrevantCore {

namespace {

// The length of the valid UTF-8 sequence starting at `at`, or 0 when the byte there begins
// none.
std::size_t validSequenceAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size() || !Utf8Decoder::isValid(text.substr(at, length))) {
        return 0;
    }
    return length;
}

void appendCodePoint(std::string& out, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%X}", value);
    out += buffer;
}

// The code point of a valid two- or three-byte sequence that must not reach a line raw: a
// C1 control (U+0080-U+009F) or a line or paragraph separator (U+2028, U+2029); else 0.
unsigned lineBreakingCodePoint(std::string_view sequence)
{
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(sequence[index]); };
    if (sequence.size() == 2 && byte(0) == 0xC2 && byte(1) < 0xA0) {
        return byte(1);
    }
    if (sequence.size() == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9)) {
        return 0x2000u + (byte(2) - 0x80u);
    }
    return 0;
}

} // namespace

std::string DescriptionText::visible(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            if (const auto length = validSequenceAt(text, i)) {
                if (const auto code = lineBreakingCodePoint(text.substr(i, length))) {
                    appendCodePoint(out, code);
                } else {
                    out.append(text.substr(i, length));
                }
                i += length - 1;
            } else {
                char buffer[12];
                std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(byte));
                out += buffer;
            }
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            appendCodePoint(out, byte);
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string DescriptionText::quoted(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // Descriptions end up in the service log, which must stay valid UTF-8 whatever a
            // server sent: a byte outside a valid sequence is written as \x{FF}.
            if (const auto length = validSequenceAt(text, i)) {
                out.append(text.substr(i, length));
                i += length - 1;
            } else {
                char buffer[12];
                std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(byte));
                out += buffer;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char buffer[12];
                std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(byte));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string DescriptionText::optionalQuoted(const std::optional<std::string>& text)
{
    return text ? "Optional(" + quoted(*text) + ")" : "nil";
}

} // namespace BrevantCore
