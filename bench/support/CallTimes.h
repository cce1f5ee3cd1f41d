#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace BrevantBench {

// Wall time spent inside each kind of collaborator call during one controller operation,
// filled by the Timed... decorators, so that a slow start can be taken apart.
class CallTimes {
public:
    using Clock = std::chrono::steady_clock;

    void add(const std::string& kind, Clock::duration spent)
    {
        std::lock_guard lock(mutex_);
        auto& entry = entries_[kind];
        entry.total += spent;
        ++entry.calls;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }
    struct Entry {
        Clock::duration total{};
        int calls = 0;
    };
    std::map<std::string, Entry> entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    // Adds the time from construction to destruction.
    class Scope {
    public:
        Scope(CallTimes& times, std::string kind) : times_(times), kind_(std::move(kind)) {}
        ~Scope() { times_.add(kind_, Clock::now() - begin_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CallTimes& times_;
        std::string kind_;
        Clock::time_point begin_ = Clock::now();
    };

private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace BrevantBench
