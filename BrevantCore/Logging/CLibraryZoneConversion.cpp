/*
 * Converts between instants and local calendar times through the C library, under the process's
 * zone or a given TZ value. Both conversions take zoneLock() first and then create a ScopedTZ.
 * Locals are destroyed in reverse order, so TZ is restored before the lock is released, also when
 * an exception or early return leaves the block.
 */
#include "BrevantCore/Logging/CLibraryZoneConversion.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <system_error>

namespace BrevantCore {

namespace {

std::mutex& zoneLock()
{
    static std::mutex lock;
    return lock;
}

// Sets TZ for the lifetime of the object and restores the previous value (or its absence).
class ScopedTZ {
public:
    explicit ScopedTZ(const std::optional<std::string>& tz) : active_(tz.has_value())
    {
        // TZ stays as it is, but tzset() still runs, because localtime_r is not required to read
        // the variable itself.
        if (!active_) {
            tzset();
            return;
        }
        // Copied at once, since the setenv below may invalidate the pointer. An unset TZ stays
        // nullopt, which differs from one set to an empty text.
        if (const char* previous = std::getenv("TZ")) {
            previous_ = previous;
        }
        ::setenv("TZ", tz->c_str(), 1);
        tzset();
    }
    ~ScopedTZ()
    {
        if (!active_) {
            return;
        }
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore TZ a second time, possibly after the lock was released.
    ScopedTZ(const ScopedTZ&) = delete;
    ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
    bool active_;
    std::optional<std::string> previous_;
};

} // namespace

LocalDateTime CLibraryZoneConversion::wallTime(const std::optional<std::string>& tz,
                                               std::chrono::sys_seconds instant)
{
    const std::time_t seconds = static_cast<std::time_t>(instant.time_since_epoch().count());
    std::tm broken{};
    {
        std::lock_guard guard(zoneLock());
        ScopedTZ zone(tz);
        if (::localtime_r(&seconds, &broken) == nullptr) {
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot convert an instant to local time");
        }
    }
    // The C library counts years from 1900 and months from 0: 125 and 2 stand for March 2025.
    return LocalDateTime{broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday,
                         broken.tm_hour,        broken.tm_min,     broken.tm_sec};
}

std::optional<std::chrono::sys_seconds> CLibraryZoneConversion::instant(const std::optional<std::string>& tz,
                                                                        const LocalDateTime& wall)
{
    std::tm broken{};
    broken.tm_year = wall.year - 1900;
    broken.tm_mon = wall.month - 1;
    broken.tm_mday = wall.day;
    broken.tm_hour = wall.hour;
    broken.tm_min = wall.minute;
    broken.tm_sec = wall.second;
    // Let the zone's rules decide whether daylight-saving time applies on that date.
    broken.tm_isdst = -1;
    std::time_t seconds = 0;
    {
        std::lock_guard guard(zoneLock());
        ScopedTZ zone(tz);
        // The result -1 is also a real instant, one second before 1970 in UTC, so errno, cleared
        // first, tells failure apart.
        errno = 0;
        // Fields out of range are carried over instead of refused: 30 February 2025 is taken as 2
        // March.
        seconds = std::mktime(&broken);
        if (seconds == static_cast<std::time_t>(-1) && errno != 0) {
            return std::nullopt;
        }
    }
    return std::chrono::sys_seconds{std::chrono::seconds{seconds}};
}

} // namespace BrevantCore
