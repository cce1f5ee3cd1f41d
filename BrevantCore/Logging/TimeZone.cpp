#include "BrevantCore/Logging/TimeZone.h"

namespace BrevantCore {

std::optional<std::chrono::system_clock::time_point>
TimeZone::sameWallTimeDaysBefore(std::chrono::system_clock::time_point from, std::int64_t days) const
{
    using namespace std::chrono;
    // Far beyond any retention anyone sets; keeps the date arithmetic clear of overflow.
    constexpr std::int64_t maximumDays = 10'000'000;
    if (days > maximumDays || days < -maximumDays) {
        return std::nullopt;
    }
    const auto wholeSeconds = floor<seconds>(from);
    const auto fraction = from - wholeSeconds;
    LocalDateTime wall = wallTime(wholeSeconds);

    const year_month_day date{year{wall.year}, month{static_cast<unsigned>(wall.month)},
                              day{static_cast<unsigned>(wall.day)}};
    const year_month_day earlier{sys_days{date} - std::chrono::days{days}};
    if (!earlier.ok()) {
        return std::nullopt;
    }
    wall.year = static_cast<int>(earlier.year());
    wall.month = static_cast<int>(static_cast<unsigned>(earlier.month()));
    wall.day = static_cast<int>(static_cast<unsigned>(earlier.day()));

    const auto result = instant(wall);
    if (!result) {
        return std::nullopt;
    }
    return time_point_cast<system_clock::duration>(*result) + fraction;
}

} // namespace BrevantCore
