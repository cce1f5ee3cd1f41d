#pragma once

namespace BrevantCore {

// A wall-clock reading in some time zone, to the second: what the log's timestamps show.
// Months and days count from 1, hours from 0 to 23.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalDateTime&) const = default;
};

} // namespace BrevantCore
