#pragma once

#include "BrevantCore/Process/SocatCommand.h"
#include "BrevantCore/Process/SocatProcess.h"

#include <memory>

namespace BrevantCore {

// Starts forwarder processes.
class SocatProcessLaunching {
public:
    virtual ~SocatProcessLaunching() = default;
    // The started process, or the platform's launch error (std::system_error naming the path).
    virtual std::shared_ptr<SocatProcess> launch(const SocatCommand& command) = 0;
};

} // namespace BrevantCore
