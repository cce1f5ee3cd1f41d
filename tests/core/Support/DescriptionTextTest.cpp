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

// Outside text for one line: nothing in it may end the line, start another or reach a
// terminal as a control sequence; plain text, quotes and backslashes stay as they are.
TEST(DescriptionText, VisibleTextHoldsNoControlCharacters)
{
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"Plain", "socat[12] E connect(5, AF=2 127.0.0.1:9): refused",
         "socat[12] E connect(5, AF=2 127.0.0.1:9): refused"},
        {"QuotesAndBackslashStay", "a \"b\" \\n", "a \"b\" \\n"},
        {"ForgedLogLine", "x\n[2031-01-01 00:00:00] ERROR", "x\\n[2031-01-01 00:00:00] ERROR"},
        {"CarriageReturnBellTab", "a\rb\ac\td", "a\\rb\\u{7}c\\td"},
        {"EscapeSequence", "\x1b[31mred\x1b[0m", "\\u{1B}[31mred\\u{1B}[0m"},
        {"NulAndDelete", std::string("a\0b\x7f", 4), "a\\u{0}b\\u{7F}"},
        {"C1Controls",
         "a\xC2\x85"
         "b\xC2\x9B",
         "a\\u{85}b\\u{9B}"},
        {"LineAndParagraphSeparators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\\u{2028}b\\u{2029}"},
        {"ChineseStays", "\xE4\xB8\xAD\xC2\xA0", "\xE4\xB8\xAD\xC2\xA0"},
        {"InvalidBytes", "a\xFF", "a\\x{FF}"},
    };
    for (const auto& row : rows) {
        const auto visible = DescriptionText::visible(row.text);
        EXPECT_EQ(visible, row.expected) << row.name;
        EXPECT_EQ(DescriptionText::visible(visible), visible) << row.name << " escaped twice";
        EXPECT_TRUE(Utf8Decoder::isValid(visible)) << row.name;
    }
}
