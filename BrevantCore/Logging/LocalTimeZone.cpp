/*
 * Passes both directions of the conversion to the shared C library routine with no zone value,
 * which stands for the user's own zone.
 */
#include "BrevantCore/Logging/LocalTimeZone.h"

#include "BrevantCore/Logging/CLibraryZoneConversion.h"

namespace BrevantCore {

LocalDateTime LocalTimeZone::wallTime(std::chrono::sys_seconds instant) const
{
    return CLibraryZoneConversion::wallTime(std::nullopt, instant);
}

std::optional<std::chrono::sys_seconds> LocalTimeZone::instant(const LocalDateTime& wall) const
{
    return CLibraryZoneConversion::instant(std::nullopt, wall);
}

} // namespace BrevantCore
