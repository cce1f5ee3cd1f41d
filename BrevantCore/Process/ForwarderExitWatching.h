#pragma once

#include <cstdint>

namespace BrevantCore {

// Tells when Quorel's own forwarder process ends. The forwarder manager hands it every
// forwarder it launches and takes it back before stopping one itself, so that only an end
// nobody asked for is reported.
class ForwarderExitWatching {
public:
    virtual ~ForwarderExitWatching() = default;
    // Watches the process from now on, in place of any earlier one.
    virtual void watch(std::int32_t pid) = 0;
    // Stops watching the process (nothing when another one, or none, is watched).
    virtual void forget(std::int32_t pid) = 0;
};

} // namespace BrevantCore
