/*
 * Stands in front of another probe and hands every query and its result through unchanged. Each
 * call opens a scope on the shared CallTimes, which stays alive until the inner probe has
 * returned.
 */
#pragma once

#include "bench/support/CallTimes.h"

#include "BrevantCore/Process/ListenerProbing.h"

#include <memory>
#include <string>

namespace BrevantBench {

// A real listener probe, timed under the given name.
class TimedListenerProbe final : public BrevantCore::ListenerProbing {
public:
    TimedListenerProbe(std::shared_ptr<BrevantCore::ListenerProbing> inner, CallTimes& times,
                       std::string name)
        : inner_(std::move(inner)), times_(times), name_(std::move(name))
    {
    }
    std::optional<BrevantCore::ListenerProcess> listener(const std::string& host, std::int64_t port) override
    {
        CallTimes::Scope scope(times_, name_);
        return inner_->listener(host, port);
    }
    // Shares its label with listener(), so the two kinds of look-up are not told apart in the
    // figures.
    std::vector<BrevantCore::ListenerProcess> processes(const std::string& host, std::int64_t port) override
    {
        CallTimes::Scope scope(times_, name_);
        return inner_->processes(host, port);
    }
    std::optional<std::int64_t> acceptedConnections(const std::string& host, std::int64_t port,
                                                    std::optional<std::int32_t> listener) override
    {
        // Counting gets a label of its own: a probe named "lsof" would be timed here as "lsof
        // count".
        CallTimes::Scope scope(times_, name_ + " count");
        return inner_->acceptedConnections(host, port, listener);
    }

private:
    std::shared_ptr<BrevantCore::ListenerProbing> inner_;
    CallTimes& times_;
    std::string name_;
};

} // namespace BrevantBench
