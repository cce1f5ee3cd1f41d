#pragma once

#include <cstdint>

namespace BrevantCore {

// A forwarder process that Quorel launched and owns.
class SocatProcess {
public:
    virtual ~SocatProcess() = default;
    // True from a successful launch until the child has exited.
    virtual bool isRunning() = 0;
    // Stays readable after the child has exited.
    virtual std::int32_t processIdentifier() const = 0;
    // Asks the child to terminate (SIGTERM) and returns without waiting.
    virtual void terminate() = 0;
};

} // namespace BrevantCore
