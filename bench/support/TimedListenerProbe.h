#pragma once

#include "bench/support/CallTimes.h"

#include "BrevantCore/Process/ListenerProbing.h"

#include <memory>

namespace BrevantBench {

// The real lsof probe, timed.
class TimedListenerProbe final : public BrevantCore::ListenerProbing {
public:
    TimedListenerProbe(std::shared_ptr<BrevantCore::ListenerProbing> inner, CallTimes& times)
        : inner_(std::move(inner)), times_(times)
    {
    }
    std::optional<BrevantCore::ListenerProcess> listener(const std::string& host, std::int64_t port) override
    {
        CallTimes::Scope scope(times_, "lsof");
        return inner_->listener(host, port);
    }
    std::vector<BrevantCore::ListenerProcess> processes(const std::string& host, std::int64_t port) override
    {
        CallTimes::Scope scope(times_, "lsof");
        return inner_->processes(host, port);
    }

private:
    std::shared_ptr<BrevantCore::ListenerProbing> inner_;
    CallTimes& times_;
};

} // namespace BrevantBench
