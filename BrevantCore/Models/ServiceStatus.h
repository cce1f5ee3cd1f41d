#pragma once

#include <string>

namespace BrevantCore {

// The state of the forwarding service as the service controller keeps it.
enum class ServiceStatus { stopped, starting, running, stopping, failed, checking };

// "stopped", "starting", ... as written in the check result log line.
std::string serviceStatusName(ServiceStatus status);

} // namespace BrevantCore
