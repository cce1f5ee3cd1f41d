#include "BrevantCore/Service/ServiceLog.h"

namespace BrevantCore {

ServiceLog::ServiceLog(std::shared_ptr<LogManager> logManager, Clock clock, const ForwarderKey& key)
    : logManager_(std::move(logManager)), clock_(std::move(clock)),
      prefix_(key.isFirst() ? std::string() : "[" + key.name() + "] ")
{
}

void ServiceLog::write(const std::string& message) const
{
    try {
        logManager_->append(prefix_ + message, clock_());
    } catch (...) {
        // A log line that cannot be written never changes what the operation does.
    }
}

} // namespace BrevantCore
