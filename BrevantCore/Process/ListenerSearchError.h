#pragma once

#include <system_error>

namespace BrevantCore {

// The platform's error of a failed search for the processes on a port (lsof missing, for
// example), raised by a stop after it may already have ended the tracked forwarder. It keeps
// the error's code and text; its own type lets the controller tell a search that could not be
// made from a process that could not be signalled.
class ListenerSearchError : public std::system_error {
public:
    explicit ListenerSearchError(const std::system_error& error) : std::system_error(error) {}
};

} // namespace BrevantCore
