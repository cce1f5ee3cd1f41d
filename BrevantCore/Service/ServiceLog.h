#pragma once

#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Service/ForwarderKey.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace BrevantCore {

// One forwarder's way into the one service log: the first forwarder's lines go in as they
// are, an additional forwarder's carry its name in brackets after the time stamp
// ("[backup] socat started ..."). A line that cannot be written never changes what the
// operation writing it does.
class ServiceLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    ServiceLog(std::shared_ptr<LogManager> logManager, Clock clock, const ForwarderKey& key);

    void write(const std::string& message) const;

    LogManager& manager() const { return *logManager_; }
    std::chrono::system_clock::time_point now() const { return clock_(); }

private:
    std::shared_ptr<LogManager> logManager_;
    Clock clock_;
    std::string prefix_;
};

} // namespace BrevantCore
