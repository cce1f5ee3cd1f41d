#pragma once

#include "BrevantCore/Logging/LocalDateTime.h"

#include <chrono>
#include <optional>
#include <string>

namespace BrevantCore {

// The C library's zone conversions (localtime_r, mktime), optionally under another TZ value.
// The C library only knows one zone per process, the one named by the TZ variable, so a
// conversion for another zone sets TZ, converts and puts TZ back. Every conversion, also
// those in the user's own zone, holds one process-wide lock, so that no conversion here
// ever sees another one's temporary TZ.
class CLibraryZoneConversion {
public:
    // `tz` is a TZ value ("Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"); nothing means the
    // process's own zone.
    static LocalDateTime wallTime(const std::optional<std::string>& tz, std::chrono::sys_seconds instant);
    static std::optional<std::chrono::sys_seconds> instant(const std::optional<std::string>& tz,
                                                           const LocalDateTime& wall);
};

} // namespace BrevantCore
