/*
 * Cuts the log text into views between line feeds, keeps the non-empty ones, and walks them from
 * the back to build the preview. The views point into the caller's string, so nothing is copied
 * until the result is put together.
 */
#include "BrevantCore/Logging/LogPreviewFormatter.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace BrevantCore {

std::string LogPreviewFormatter::notice(std::int64_t shownLines)
{
    return "仅显示最近 " + std::to_string(shownLines) + " 行，完整日志请点击“打开目录”查看。";
}

std::string LogPreviewFormatter::displayText(const std::string& text, std::int64_t maxLines)
{
    const std::int64_t limit = std::max<std::int64_t>(maxLines, 1);

    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!line.empty()) {
            lines.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    // Text of nothing but line feeds ends here as well, so it shows no notice.
    if (lines.empty()) {
        return {};
    }

    const auto total = static_cast<std::int64_t>(lines.size());
    const std::int64_t shown = std::min(total, limit);
    std::string result;
    if (total > limit) {
        result = notice(limit) + "\n";
    }
    // With 7 lines and a limit of 5, total - 1 - i runs from 6 down to 2: the two oldest lines are
    // left out.
    for (std::int64_t i = 0; i < shown; ++i) {
        if (i > 0) {
            result.push_back('\n');
        }
        result.append(lines[static_cast<std::size_t>(total - 1 - i)]);
    }
    return result;
}

} // namespace BrevantCore
