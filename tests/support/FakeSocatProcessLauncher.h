#pragma once

#include "support/FakeSocatProcess.h"

#include "BrevantCore/Process/SocatProcessLaunching.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace BrevantTest {

// Launches FakeSocatProcess objects with pids counting up from `nextPid`, recording every
// command and process; `failure`, when set, is raised instead of launching.
class FakeSocatProcessLauncher : public BrevantCore::SocatProcessLaunching {
public:
    std::shared_ptr<BrevantCore::SocatProcess> launch(const BrevantCore::SocatCommand& command) override
    {
        commands.push_back(command);
        if (onLaunch) {
            onLaunch();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        auto process = std::make_shared<FakeSocatProcess>(nextPid++);
        processes.push_back(process);
        return process;
    }

    std::int32_t nextPid = 4000;
    std::exception_ptr failure;
    // Called at each launch, before anything is returned.
    std::function<void()> onLaunch;
    std::vector<BrevantCore::SocatCommand> commands;
    std::vector<std::shared_ptr<FakeSocatProcess>> processes;
};

} // namespace BrevantTest
