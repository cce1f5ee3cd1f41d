#pragma once

#include <stdexcept>
#include <string>

namespace BrevantCore {

// A target lookup that did not fail but was called off: ended by cancelCurrentLookup while in
// flight, or refused because lookups were closed for quitting. The operation waiting for it
// ends there; it is no lookup failure to fall back to the cached target from.
class LookupCancelled : public std::runtime_error {
public:
    explicit LookupCancelled(const std::string& what) : std::runtime_error(what) {}
};

} // namespace BrevantCore
