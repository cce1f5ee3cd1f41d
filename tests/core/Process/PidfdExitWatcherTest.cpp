/*
 * Runs an exit watcher against real forked children and checks which ends reach its callback. Each
 * test hands a child's pid to watch(), ends the child, and polls the list that the callback fills.
 * Sleeper owns its child and reaps it, while Reports carries pids between the callback and the
 * test under a lock. Reports is declared before the watcher, so the list is destroyed after the
 * watcher whose callback refers to it.
 */
#include "BrevantCore/Process/PidfdExitWatcher.h"

#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using BrevantCore::PidfdExitWatcher;
using BrevantTest::waitUntil;

namespace {

// A child that waits until it is killed; reaped by the test, never by the watcher.
class Sleeper {
public:
    Sleeper() : pid_(::fork())
    {
        // The child must never leave this loop, or a second copy of the test program would run on.
        // pause() returns after a handled signal, hence the loop.
        if (pid_ == 0) {
            for (;;) {
                ::pause();
            }
        }
    }
    ~Sleeper() { end(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t pid() const { return pid_; }
    void kill() { ::kill(pid_, SIGKILL); }
    // Kills and reaps it.
    void end()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            // Marks the child as reaped, so that the destructor's end() does not signal a pid the
            // system may have reused.
            pid_ = -1;
        }
    }

private:
    pid_t pid_;
};

class Reports {
public:
    void add(std::int32_t pid)
    {
        std::lock_guard lock(mutex_);
        pids_.push_back(pid);
    }
    std::vector<std::int32_t> pids()
    {
        std::lock_guard lock(mutex_);
        return pids_;
    }

private:
    std::mutex mutex_;
    std::vector<std::int32_t> pids_;
};

// Absence is shown without timing: a later process's report arrives after any earlier one
// would have, since the watcher reports in order on one thread.
TEST(PidfdExitWatcher, ReportsTheWatchedProcessOnlyWhenItEndsUnasked)
{
    Reports reports;
    PidfdExitWatcher watcher([&](std::int32_t pid) { reports.add(pid); });

    Sleeper killed;
    watcher.watch(killed.pid());
    killed.kill();
    ASSERT_TRUE(waitUntil([&] { return reports.pids().size() == 1; }));
    EXPECT_EQ(reports.pids(), (std::vector<std::int32_t>{killed.pid()})) << "not reaped, still reported";

    Sleeper forgotten;
    watcher.watch(forgotten.pid());
    watcher.forget(forgotten.pid());
    // Ended only after forget(); a stray report would make the final list longer than two.
    forgotten.end();
    Sleeper replaced;
    Sleeper current;
    watcher.watch(replaced.pid());
    watcher.watch(current.pid());
    replaced.end();
    current.kill();
    ASSERT_TRUE(waitUntil([&] { return reports.pids().size() >= 2; }));
    EXPECT_EQ(reports.pids(), (std::vector<std::int32_t>{killed.pid(), current.pid()}));
}

TEST(PidfdExitWatcher, AProcessGoneBeforeTheWatchIsReportedAtOnce)
{
    Reports reports;
    PidfdExitWatcher watcher([&](std::int32_t pid) { reports.add(pid); });
    Sleeper gone;
    const auto pid = gone.pid();
    // Already reaped here, so the pid names no process when watch() gets it.
    gone.end();
    watcher.watch(pid);
    ASSERT_TRUE(waitUntil([&] { return !reports.pids().empty(); }));
    EXPECT_EQ(reports.pids(), (std::vector<std::int32_t>{pid}));
}

} // namespace
