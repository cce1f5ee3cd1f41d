#pragma once

#include <cstdint>
#include <string>

namespace BrevantCore {

// Turns the raw tail of the service log into the text the logs page and the status views
// show: non-empty lines only, newest first, at most a given number of them, with a one-line
// notice in front when lines were left out. The first line of a tail is often cut mid-line
// by the byte-wise read; it is shown like any other and, after the reversal, comes last.
class LogPreviewFormatter {
public:
    static constexpr std::int64_t defaultMaxLines = 500;

    // A `maxLines` below 1 counts as 1. Pieces between line feeds that are empty are
    // dropped and not counted; pieces of only spaces or a carriage return are kept.
    static std::string displayText(const std::string& text, std::int64_t maxLines);

    // The notice put in front when more than `shownLines` lines were there.
    static std::string notice(std::int64_t shownLines);
};

} // namespace BrevantCore
