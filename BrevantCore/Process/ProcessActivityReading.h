#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace BrevantCore {

// Tells whether a process has run since an earlier look: a text that changes every time the
// scheduler gives the process the CPU.
class ProcessActivityReading {
public:
    virtual ~ProcessActivityReading() = default;
    // Nothing when the process is gone or cannot be read.
    virtual std::optional<std::string> stamp(std::int32_t processIdentifier) = 0;
};

} // namespace BrevantCore
