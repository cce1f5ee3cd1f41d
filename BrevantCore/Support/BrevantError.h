#pragma once

#include <exception>
#include <string>

namespace BrevantCore {

// Base of every error kind of Quorel's own. Such errors carry the offending values and no
// message text; description() renders them the way they appear in the service log and in
// the "last error" texts: the case name, then the values in parentheses
// (for example `invalidListenPort(80)` or `portOccupiedByUnknownProcess(host: "127.0.0.1", port: 18082)`).
// Errors of the platform (std::system_error, libcurl) are not wrapped and keep their own text.
class BrevantError : public std::exception {
public:
    virtual std::string description() const = 0;
    const char* what() const noexcept override;

private:
    mutable std::string what_;
};

// The text used wherever a failure is written out: the description of Quorel's own errors,
// the platform's message for everything else.
std::string describeError(const std::exception& error);
std::string describeCurrentException();

} // namespace BrevantCore
