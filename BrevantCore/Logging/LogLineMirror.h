#pragma once

#include <string_view>

namespace BrevantCore {

// Somewhere else a service log message goes besides the log file (the journal, when the
// service runs under systemd). Called with the message as the log writes it, without its
// time stamp, from whichever thread writes the line; an implementation must not throw.
class LogLineMirror {
public:
    virtual ~LogLineMirror() = default;
    virtual void mirror(std::string_view message) noexcept = 0;
};

} // namespace BrevantCore
