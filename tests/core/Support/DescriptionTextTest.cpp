#include "BrevantCore/Support/DescriptionText.h"
#include "BrevantCore/Support/Utf8Decoder.h"

#include <gtest/gtest.h>

using BrevantCore::DescriptionText;
using BrevantCore::Utf8Decoder;

// Whatever bytes a server or a file puts into a quoted text, the description stays valid
// UTF-8: valid characters pass, every other byte is written as \x{..}.
TEST(DescriptionText, QuotedTextIsAlwaysValidUtf8)
{
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"Ascii", "nas", "\"nas\""},
        {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\"\xE4\xB8\xAD\xE6\x96\x87\""},
        {"FourByteCharacter", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"LoneFF",
         "a\xFF"
         "b",
         "\"a\\x{FF}b\""},
        {"ContinuationWithoutLead", "\x80", "\"\\x{80}\""},
        {"TruncatedAtTheEnd", "x\xE4\xB8", "\"x\\x{E4}\\x{B8}\""},
        {"Overlong", "\xC0\xAF", "\"\\x{C0}\\x{AF}\""},
        {"Surrogate", "\xED\xA0\x80", "\"\\x{ED}\\x{A0}\\x{80}\""},
        {"ValidAfterInvalid", "\xFF\xC3\xA9", "\"\\x{FF}\xC3\xA9\""},
        {"ControlAndQuote", "\"\x01", "\"\\\"\\u{1}\""},
    };
    for (const auto& row : rows) {
        const auto quoted = DescriptionText::quoted(row.text);
        EXPECT_EQ(quoted, row.expected) << row.name;
        EXPECT_TRUE(Utf8Decoder::isValid(quoted)) << row.name;
    }
}
