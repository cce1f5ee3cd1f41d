/*
 * Hands both directions of the conversion to the shared C library routine together with the stored
 * TZ value, so each call names the zone it wants.
 */
#include "BrevantCore/Logging/PosixTimeZone.h"

#include "BrevantCore/Logging/CLibraryZoneConversion.h"

#include <utility>

namespace BrevantCore {

PosixTimeZone::PosixTimeZone(std::string tz) : tz_(std::move(tz)) {}

LocalDateTime PosixTimeZone::wallTime(std::chrono::sys_seconds instant) const
{
    return CLibraryZoneConversion::wallTime(tz_, instant);
}

std::optional<std::chrono::sys_seconds> PosixTimeZone::instant(const LocalDateTime& wall) const
{
    return CLibraryZoneConversion::instant(tz_, wall);
}

} // namespace BrevantCore
