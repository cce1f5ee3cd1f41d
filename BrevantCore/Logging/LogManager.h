#pragma once

#include "BrevantCore/Logging/LocalTimeZone.h"
#include "BrevantCore/Logging/LogLineMirror.h"
#include "BrevantCore/Logging/TimeZone.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace BrevantCore {

// Owns the service log: one UTF-8 text file of lines "[yyyy-MM-dd HH:mm:ss] message", stamped
// in the wall-clock time of the given zone. Lines are appended with one open/write/close each
// (no handle stays open); a new file and every rewrite are written atomically. The file is
// readable by its owner only and its folder is created private, because log lines name the
// discovery URL. Only a regular file is read or appended to, never through a symbolic link
// and never blocking (a FIFO at the path is refused, not waited on). A line is either
// written whole or not at all, and always starts on a line of its own. The operations
// that touch the file run one at a time under an internal lock: the service controller
// writes from its worker, and the forwarder's own messages arrive from the thread that
// reads its output. Every file-system failure is raised as std::system_error naming the
// path.
class LogManager {
public:
    // mirror: where each appended message goes as well (the journal); null: nowhere.
    explicit LogManager(std::filesystem::path logURL,
                        std::shared_ptr<TimeZone> timeZone = std::make_shared<LocalTimeZone>(),
                        std::shared_ptr<LogLineMirror> mirror = nullptr);
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // Adds one line stamped with `at` (whole seconds); the message goes in unchanged, line
    // feeds included.
    void append(const std::string& message, std::chrono::system_clock::time_point at);
    // The last `maxBytes` bytes of the file, cut on bytes; broken UTF-8 shows as U+FFFD.
    // A missing file gives the empty text.
    std::string readRecent(std::size_t maxBytes);
    // Leaves an empty file, creating the folder if needed.
    void clear();
    // Drops dated lines stamped before the same wall-clock time `retentionDays` calendar days
    // before `now`; empty and undated lines stay. Negative days or a missing file do nothing.
    // A file that is not valid UTF-8 raises (EILSEQ) and is left as it is.
    void prune(std::int64_t retentionDays, std::chrono::system_clock::time_point now);

    const std::filesystem::path& logURL() const { return logURL_; }

    // The "yyyy-MM-dd HH:mm:ss" stamp of `at` in this log's zone.
    std::string timestamp(std::chrono::system_clock::time_point at) const;
    // The instant of a line beginning with "[" + a valid stamp + "]", else nothing.
    std::optional<std::chrono::sys_seconds> parseBracketTimestamp(std::string_view line) const;

private:
    void ensureParentDirectoryExists() const;
    std::optional<LocalDateTime> parseTimestamp(std::string_view text) const;

    std::filesystem::path logURL_;
    std::shared_ptr<TimeZone> timeZone_;
    std::shared_ptr<LogLineMirror> mirror_;
    std::mutex mutex_;
};

} // namespace BrevantCore
