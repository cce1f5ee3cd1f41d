/*
 * Wraps another launcher and passes each launch on unchanged, with a scope object alive around the
 * call so that it is timed as "spawn".
 */
#pragma once

#include "bench/support/CallTimes.h"

#include "BrevantCore/Process/SocatProcessLaunching.h"

#include <memory>

namespace BrevantBench {

// The real posix_spawn launcher, timed.
class TimedLauncher final : public BrevantCore::SocatProcessLaunching {
public:
    TimedLauncher(std::shared_ptr<BrevantCore::SocatProcessLaunching> inner, CallTimes& times)
        : inner_(std::move(inner)), times_(times)
    {
    }
    std::shared_ptr<BrevantCore::SocatProcess> launch(const BrevantCore::SocatCommand& command) override
    {
        CallTimes::Scope scope(times_, "spawn");
        return inner_->launch(command);
    }

private:
    std::shared_ptr<BrevantCore::SocatProcessLaunching> inner_;
    // Held by reference, so the CallTimes must outlive this launcher.
    CallTimes& times_;
};

} // namespace BrevantBench
