#include "BrevantCore/Support/DescriptionText.h"

#include <cstdio>

namespace BrevantCore {

std::string DescriptionText::quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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
