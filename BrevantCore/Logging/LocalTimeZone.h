#pragma once

#include "BrevantCore/Logging/TimeZone.h"

namespace BrevantCore {

// The user's own time zone, as the C library sees it (TZ, else /etc/localtime).
class LocalTimeZone final : public TimeZone {
public:
    LocalDateTime wallTime(std::chrono::sys_seconds instant) const override;
    std::optional<std::chrono::sys_seconds> instant(const LocalDateTime& wall) const override;
};

} // namespace BrevantCore
