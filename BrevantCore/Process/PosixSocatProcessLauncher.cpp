#include "BrevantCore/Process/PosixSocatProcessLauncher.h"

#include "BrevantCore/Process/PosixSocatProcess.h"
#include "BrevantCore/Process/PosixSpawner.h"

namespace BrevantCore {

std::shared_ptr<SocatProcess> PosixSocatProcessLauncher::launch(const SocatCommand& command)
{
    return std::make_shared<PosixSocatProcess>(
        PosixSpawner::spawn(command.executableURL(), command.arguments()));
}

} // namespace BrevantCore
