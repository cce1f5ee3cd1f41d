/*
 * Maps each service status handled here to a fixed lowercase English word.
 */
#include "BrevantCore/Models/ServiceStatus.h"

namespace BrevantCore {

std::string serviceStatusName(ServiceStatus status)
{
    switch (status) {
    case ServiceStatus::stopped:
        return "stopped";
    case ServiceStatus::starting:
        return "starting";
    case ServiceStatus::running:
        return "running";
    case ServiceStatus::stopping:
        return "stopping";
    case ServiceStatus::failed:
        return "failed";
    case ServiceStatus::checking:
        return "checking";
    }
    // Reached when the value matches none of the cases above, so the function still returns a
    // string.
    return "unknown";
}

} // namespace BrevantCore
