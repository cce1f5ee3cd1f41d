/*
 * Builds the activity stamp from procfs text, compared as a whole and never parsed into numbers.
 * The scheduler's own figures are tried first; if they yield no text, the context-switch lines of
 * the status file are cut out instead. Nothing is kept between calls, so the caller holds the
 * earlier stamp.
 */
#include "BrevantCore/Process/SchedulerStatsActivity.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace BrevantCore {

namespace {

std::optional<std::string> readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file and a read error both end the loop, so text gathered before an error is
        // still returned.
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// The two context-switch lines of /proc/<pid>/status.
std::optional<std::string> switchCounts(const std::string& status)
{
    std::string counts;
    for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        // The leading newline keeps the first key from matching inside
        // "nonvoluntary_ctxt_switches:".
        const auto at = status.find(std::string("\n") + key);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        // The length takes in the line's newline: with at 10 and the next newline at 40,
        // characters 11 to 40 are copied.
        counts += status.substr(at + 1, status.find('\n', at + 1) - at);
    }
    return counts;
}

} // namespace

std::optional<std::string> SchedulerStatsActivity::stamp(std::int32_t processIdentifier)
{
    if (processIdentifier <= 0) {
        return std::nullopt;
    }
    const std::string folder = "/proc/" + std::to_string(processIdentifier);
    if (auto figures = readSmallFile(folder + "/schedstat")) {
        return figures;
    }
    const auto status = readSmallFile(folder + "/status");
    return status ? switchCounts(*status) : std::nullopt;
}

} // namespace BrevantCore
