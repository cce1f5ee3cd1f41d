#pragma once

#include "BrevantCore/Process/SocatProcessLaunching.h"

namespace BrevantCore {

// Launches the forwarder as a direct child with posix_spawn. The child inherits standard
// input, output and error, the environment and the working folder, and no other descriptor.
class PosixSocatProcessLauncher final : public SocatProcessLaunching {
public:
    std::shared_ptr<SocatProcess> launch(const SocatCommand& command) override;
};

} // namespace BrevantCore
