/*
 * Strips white space from both ends of a text by comparing them with a table of encoded
 * characters. The result is a view into the caller's bytes, so it is valid only as long as they
 * are, and nothing is copied or allocated.
 */
#include "BrevantCore/Support/UnicodeWhitespace.h"

namespace BrevantCore {

namespace {

// Each entry is one complete character, so a multi-byte one is removed whole or not at all.
constexpr std::string_view kWhitespace[] = {" ",
                                            "\t",
                                            "\n",
                                            "\v",
                                            "\f",
                                            "\r",
                                            "\xC2\x85",
                                            "\xC2\xA0",
                                            "\xE1\x9A\x80",
                                            "\xE2\x80\x80",
                                            "\xE2\x80\x81",
                                            "\xE2\x80\x82",
                                            "\xE2\x80\x83",
                                            "\xE2\x80\x84",
                                            "\xE2\x80\x85",
                                            "\xE2\x80\x86",
                                            "\xE2\x80\x87",
                                            "\xE2\x80\x88",
                                            "\xE2\x80\x89",
                                            "\xE2\x80\x8A",
                                            "\xE2\x80\xA8",
                                            "\xE2\x80\xA9",
                                            "\xE2\x80\xAF",
                                            "\xE2\x81\x9F",
                                            "\xE3\x80\x80"};

} // namespace

std::string_view UnicodeWhitespace::trimmed(std::string_view text)
{
    // A pass removes at most one copy of each entry per end, so passes repeat until one changes
    // nothing. For "\t x", the first pass tries the space too early and removes only the tab, the
    // second removes the space, and the third ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto space : kWhitespace) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                changed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                changed = true;
            }
        }
    }
    return text;
}

} // namespace BrevantCore
