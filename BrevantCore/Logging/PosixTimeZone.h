#pragma once

#include "BrevantCore/Logging/TimeZone.h"

#include <string>

namespace BrevantCore {

// A fixed time zone named by a TZ value: a POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3") or a
// zone name from the system's zone database ("Europe/Berlin"). It lets the log be stamped
// in a zone other than the user's, which tests and tools need.
//
// The C library converts in one zone per process, so each conversion briefly sets TZ under
// a process-wide lock (see CLibraryZoneConversion). Code outside that lock that reads the
// local time at the same moment could see the borrowed zone; the application therefore
// uses LocalTimeZone, and this class is meant for tests and tools.
class PosixTimeZone final : public TimeZone {
public:
    explicit PosixTimeZone(std::string tz);

    const std::string& tz() const { return tz_; }

    LocalDateTime wallTime(std::chrono::sys_seconds instant) const override;
    std::optional<std::chrono::sys_seconds> instant(const LocalDateTime& wall) const override;

private:
    std::string tz_;
};

} // namespace BrevantCore
