#include "BrevantCore/Logging/LogManager.h"

#include "BrevantCore/Support/AtomicFileWriter.h"
#include "BrevantCore/Support/PrivateDirectory.h"
#include "BrevantCore/Support/RegularFile.h"
#include "BrevantCore/Support/Utf8Decoder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace BrevantCore {

namespace {

constexpr mode_t logFileMode = 0600;
constexpr std::size_t timestampLength = 19;
constexpr std::size_t closingBracketIndex = timestampLength + 1;

// "yyyy-MM-dd HH:mm:ss"
std::string stampText(const LocalDateTime& wall)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", wall.year, wall.month, wall.day,
                  wall.hour, wall.minute, wall.second);
    return text;
}

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path)
{
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "Cannot write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int number(std::string_view digits)
{
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

LogManager::LogManager(std::filesystem::path logURL, std::shared_ptr<TimeZone> timeZone,
                       std::shared_ptr<LogLineMirror> mirror)
    : logURL_(std::move(logURL)), timeZone_(std::move(timeZone)), mirror_(std::move(mirror))
{
}

void LogManager::ensureParentDirectoryExists() const
{
    PrivateDirectory::ensure(logURL_.parent_path());
}

std::string LogManager::timestamp(std::chrono::system_clock::time_point at) const
{
    return stampText(timeZone_->wallTime(std::chrono::floor<std::chrono::seconds>(at)));
}

void LogManager::append(const std::string& message, std::chrono::system_clock::time_point at)
{
    const std::lock_guard lock(mutex_);
    // Before the file: a log folder that cannot be written still leaves the line in the
    // journal, where the reason can be read.
    if (mirror_) {
        mirror_->mirror(message);
    }
    ensureParentDirectoryExists();
    std::string line = "[" + timestamp(at) + "] " + message + "\n";

    // Read access too: the last byte tells whether the file ends with a line feed.
    const auto file = RegularFile::open(logURL_, O_RDWR | O_APPEND);
    if (!file) {
        // A new log is never seen half-written.
        AtomicFileWriter::write(logURL_, line, logFileMode);
        return;
    }
    const off_t oldSize = file->size();
    // A file cut off mid-line (by hand, or by a crash) would glue this line to its last one.
    if (oldSize > 0 && file->read(oldSize - 1, 1) != "\n") {
        line.insert(line.begin(), '\n');
    }
    try {
        writeAll(file->descriptor(), line, logURL_);
    } catch (const std::system_error&) {
        // On a full disk part of the line may have gone in; the next line would continue it.
        // Cutting back to the old size leaves the file as it was (a failure to do so leaves
        // nothing better to do than report the write error).
        [[maybe_unused]] const int ignored = ::ftruncate(file->descriptor(), oldSize);
        throw;
    }
}

std::string LogManager::readRecent(std::size_t maxBytes)
{
    const std::lock_guard lock(mutex_);
    const auto file = RegularFile::open(logURL_, O_RDONLY);
    if (!file) {
        return {};
    }
    const auto size = static_cast<std::uintmax_t>(file->size());
    const std::uintmax_t start = size > maxBytes ? size - maxBytes : 0;
    const std::string bytes = file->read(static_cast<off_t>(start), static_cast<std::size_t>(size - start));
    return Utf8Decoder::repaired(bytes);
}

void LogManager::clear()
{
    const std::lock_guard lock(mutex_);
    ensureParentDirectoryExists();
    AtomicFileWriter::write(logURL_, {}, logFileMode);
}

void LogManager::prune(std::int64_t retentionDays, std::chrono::system_clock::time_point now)
{
    const std::lock_guard lock(mutex_);
    if (retentionDays < 0) {
        return;
    }
    // Line stamps are whole seconds and may lie centuries away, and so may the cutoff of a long
    // retention; comparing in seconds keeps both clear of the clock's nanosecond range. For
    // whole seconds, "before the cutoff" and "before the cutoff rounded up" are the same test.
    const std::chrono::sys_seconds wholeNow = std::chrono::floor<std::chrono::seconds>(now);
    const auto wholeCutoff = timeZone_->sameWallTimeDaysBefore(wholeNow, retentionDays);
    if (!wholeCutoff) {
        return;
    }
    const auto cutoff = now > wholeNow ? *wholeCutoff + std::chrono::seconds{1} : *wholeCutoff;
    std::string text;
    {
        const auto file = RegularFile::open(logURL_, O_RDONLY);
        if (!file) {
            return;
        }
        text = file->readAll();
    }
    if (!Utf8Decoder::isValid(text)) {
        fail(EILSEQ, "Log is not valid UTF-8:", logURL_);
    }

    // Turning every stamp into an instant costs a zone look-up per line (seconds for a large
    // log). A zone's offsets differ by far less than three days, so a stamp more than three
    // days of wall-clock time from the cutoff's own is decided by comparing the texts; only
    // the lines near the cutoff are converted.
    std::optional<std::string> surelyBefore;
    std::optional<std::string> surelyAfter;
    try {
        // In seconds: a cutoff centuries away is outside the clock's nanosecond range.
        const std::chrono::seconds margin = std::chrono::hours(72);
        const auto low = stampText(timeZone_->wallTime(cutoff - margin));
        const auto high = stampText(timeZone_->wallTime(cutoff + margin));
        // Text order is time order only for four-digit years.
        if (low.size() == timestampLength && high.size() == timestampLength && low[0] != '-') {
            surelyBefore = low;
            surelyAfter = high;
        }
    } catch (...) {
        // Out of the zone's range: every line is converted.
    }

    std::string kept;
    kept.reserve(text.size());
    bool first = true;
    std::string_view rest = text;
    while (true) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        bool keep = true;
        if (surelyBefore && line.size() > closingBracketIndex && line.front() == '[' &&
            line[closingBracketIndex] == ']' && parseTimestamp(line.substr(1, timestampLength))) {
            const auto stamp = line.substr(1, timestampLength);
            keep = stamp < *surelyBefore  ? false
                   : stamp > *surelyAfter ? true
                                          : *parseBracketTimestamp(line) >= cutoff;
        } else {
            const auto stamp = parseBracketTimestamp(line);
            keep = !stamp || *stamp >= cutoff;
        }
        if (keep) {
            if (!first) {
                kept.push_back('\n');
            }
            kept.append(line);
            first = false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    AtomicFileWriter::write(logURL_, kept, logFileMode);
}

std::optional<std::chrono::sys_seconds> LogManager::parseBracketTimestamp(std::string_view line) const
{
    // Every byte of a valid "[stamp]" is ASCII, so counting bytes here finds exactly the
    // lines that counting characters would.
    if (line.size() < closingBracketIndex + 1 || line.front() != '[' || line[closingBracketIndex] != ']') {
        return std::nullopt;
    }
    const auto wall = parseTimestamp(line.substr(1, timestampLength));
    if (!wall) {
        return std::nullopt;
    }
    return timeZone_->instant(*wall);
}

std::optional<LocalDateTime> LogManager::parseTimestamp(std::string_view text) const
{
    // "yyyy-MM-dd HH:mm:ss": digits everywhere except the five separators.
    static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !isDigit(text[i]) : text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    const LocalDateTime wall{number(text.substr(0, 4)),  number(text.substr(5, 2)),
                             number(text.substr(8, 2)),  number(text.substr(11, 2)),
                             number(text.substr(14, 2)), number(text.substr(17, 2))};
    using namespace std::chrono;
    const year_month_day date{year{wall.year}, month{static_cast<unsigned>(wall.month)},
                              day{static_cast<unsigned>(wall.day)}};
    if (!date.ok() || wall.hour > 23 || wall.minute > 59 || wall.second > 59) {
        return std::nullopt;
    }
    return wall;
}

} // namespace BrevantCore
