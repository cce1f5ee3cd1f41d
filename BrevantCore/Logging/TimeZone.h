#pragma once

#include "BrevantCore/Logging/LocalDateTime.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace BrevantCore {

// Converts between instants and the wall-clock time of one time zone. The log writes its
// timestamps in local time and its retention counts calendar days, so both directions and
// the day arithmetic have to agree with the zone's daylight-saving rules.
class TimeZone {
public:
    virtual ~TimeZone() = default;

    virtual LocalDateTime wallTime(std::chrono::sys_seconds instant) const = 0;
    // The instant a wall-clock reading stands for; nothing when the zone cannot place it.
    // A reading inside a daylight-saving gap or overlap is resolved the way the C library does.
    virtual std::optional<std::chrono::sys_seconds> instant(const LocalDateTime& wall) const = 0;

    // The same wall-clock time `days` calendar days earlier (later for a negative count), so
    // across a daylight-saving change the distance is not a whole number of 24-hour days.
    // Fractions of a second of `from` are kept. Nothing when the zone cannot place the result
    // or the clock cannot hold it (its nanoseconds span only the years 1677 to 2262).
    std::optional<std::chrono::system_clock::time_point>
    sameWallTimeDaysBefore(std::chrono::system_clock::time_point from, std::int64_t days) const;
    // The same in whole seconds, which reach any date a calendar day count can: a retention
    // of centuries still gives its true cutoff.
    std::optional<std::chrono::sys_seconds> sameWallTimeDaysBefore(std::chrono::sys_seconds from,
                                                                   std::int64_t days) const;
};

} // namespace BrevantCore
