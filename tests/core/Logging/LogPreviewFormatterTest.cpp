/*
 * Checks how a log becomes preview text: blank lines are dropped, the rest are shown last line
 * first, and a notice goes on top when the limit leaves lines out. A table of small inputs drives
 * one parameterized test. Separate tests cover the default limit at its exact edge and the wording
 * of the notice.
 */
#include "BrevantCore/Logging/LogPreviewFormatter.h"

#include <gtest/gtest.h>

namespace {

using BrevantCore::LogPreviewFormatter;

std::string notice(int lines)
{
    // Ends in a line feed because the newest line follows directly; the formatter's own notice has
    // none.
    return "仅显示最近 " + std::to_string(lines) + " 行，完整日志请点击“打开目录”查看。\n";
}

struct PreviewCase {
    std::string name;
    std::string text;
    std::int64_t maxLines;
    std::string expected;
};

void PrintTo(const PreviewCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogPreviewFormatterTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(LogPreviewFormatterTest, ShowsNewestNonEmptyLinesFirst)
{
    EXPECT_EQ(LogPreviewFormatter::displayText(GetParam().text, GetParam().maxLines), GetParam().expected);
}

// The limit counts non-empty lines: "a\n\n\nb\n\n" with limit 2 fits and gets no notice, while
// three lines with limit 2 lose "a" and get one. Limits below one act as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogPreviewFormatterTest,
    ::testing::Values(PreviewCase{"Empty", "", 500, ""}, PreviewCase{"OnlyLineFeeds", "\n\n\n", 500, ""},
                      PreviewCase{"ThreeLines", "a\nb\nc\n", 500, "c\nb\na"},
                      PreviewCase{"NoFinalLineFeed", "a\nb", 500, "b\na"},
                      PreviewCase{"BlankLinesNotCounted", "a\n\n\nb\n\n", 2, "b\na"},
                      PreviewCase{"OverLimit", "a\n\nb\nc\n", 2, notice(2) + "c\nb"},
                      PreviewCase{"SpacesAndCarriageReturnKept", "a\n   \n\r\n", 500, "\r\n   \na"},
                      PreviewCase{"ZeroActsAsOne", "a\nb\n", 0, notice(1) + "b"},
                      PreviewCase{"NegativeActsAsOne", "a\nb\nc", -7, notice(1) + "c"},
                      PreviewCase{"ZeroWithOneLine", "a\n", 0, "a"},
                      PreviewCase{"CutFirstLineComesLast", "ed line\n[2025-03-01 14:05:09] whole\n", 500,
                                  "[2025-03-01 14:05:09] whole\ned line"}),
    [](const ::testing::TestParamInfo<PreviewCase>& param) { return param.param.name; });

std::string numberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

std::string newestFirst(int from, int to)
{
    std::string text;
    for (int i = from; i >= to; --i) {
        // No line feed after the last line, as in the formatter's output.
        text += "line " + std::to_string(i) + (i > to ? "\n" : "");
    }
    return text;
}

TEST(LogPreviewFormatterLimitTest, DefaultLimitOfFiveHundred)
{
    EXPECT_EQ(LogPreviewFormatter::defaultMaxLines, 500);
    EXPECT_EQ(LogPreviewFormatter::displayText(numberedLines(500), LogPreviewFormatter::defaultMaxLines),
              newestFirst(500, 1));
    EXPECT_EQ(LogPreviewFormatter::displayText(numberedLines(501), LogPreviewFormatter::defaultMaxLines),
              notice(500) + newestFirst(501, 2));
}

TEST(LogPreviewFormatterLimitTest, NoticeText)
{
    EXPECT_EQ(LogPreviewFormatter::notice(500), "仅显示最近 500 行，完整日志请点击“打开目录”查看。");
}

} // namespace
