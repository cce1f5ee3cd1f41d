#include "BrevantCore/Logging/TimeZone.h"

namespace BrevantCore {

std::optional<std::chrono::system_clock::time_point>
TimeZone::sameWallTimeDaysBefore(std::chrono::system_clock::time_point from, std::int64_t days) const
{
    using namespace std::chrono;
    const sys_seconds wholeSeconds = floor<seconds>(from);
    const auto fraction = from - wholeSeconds;
    const auto earlier = sameWallTimeDaysBefore(wholeSeconds, days);
    if (!earlier) {
        return std::nullopt;
    }
    // Converting a second count outside the clock's range to nanoseconds would overflow and
    // wrap to an unrelated date; one second of margin leaves room for the fraction.
    constexpr auto lowest = ceil<seconds>(system_clock::time_point::min().time_since_epoch());
    constexpr auto highest = floor<seconds>(system_clock::time_point::max().time_since_epoch()) - seconds{1};
    if (earlier->time_since_epoch() < lowest || earlier->time_since_epoch() > highest) {
        return std::nullopt;
    }
    return time_point_cast<system_clock::duration>(*earlier) + fraction;
}

std::optional<std::chrono::sys_seconds> TimeZone::sameWallTimeDaysBefore(std::chrono::sys_seconds from,
                                                                         std::int64_t days) const
{
    using namespace std::chrono;
    // Far beyond any retention anyone sets; keeps the date arithmetic clear of overflow.
    constexpr std::int64_t maximumDays = 10'000'000;
    if (days > maximumDays || days < -maximumDays) {
        return std::nullopt;
    }
    LocalDateTime wall = wallTime(from);

    const year_month_day date{year{wall.year}, month{static_cast<unsigned>(wall.month)},
                              day{static_cast<unsigned>(wall.day)}};
    const year_month_day earlier{sys_days{date} - std::chrono::days{days}};
    if (!earlier.ok()) {
        return std::nullopt;
    }
    wall.year = static_cast<int>(earlier.year());
    wall.month = static_cast<int>(static_cast<unsigned>(earlier.month()));
    wall.day = static_cast<int>(static_cast<unsigned>(earlier.day()));
    return instant(wall);
}

} // namespace BrevantCore
