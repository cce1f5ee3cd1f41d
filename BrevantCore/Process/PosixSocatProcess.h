#pragma once

#include "BrevantCore/Process/ForwarderErrorOutput.h"

#include "BrevantCore/Process/SocatProcess.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace BrevantCore {

// A forwarder child started by PosixSocatProcessLauncher. It reaps its own child, and only
// that one, so exited forwarders leave no zombies and the exit status of other children
// (lsof runs, the application's own) is never taken from their owners. Dropping the wrapper
// does not stop the child; a child still running then is reaped in the background when it
// ends.
class PosixSocatProcess final : public SocatProcess {
public:
    // `errorOutput`, when given, is the reading end of the child's standard error.
    explicit PosixSocatProcess(pid_t pid, std::shared_ptr<ForwarderErrorOutput> errorOutput = nullptr)
        : pid_(pid), errorOutput_(std::move(errorOutput))
    {
    }
    ~PosixSocatProcess() override;
    PosixSocatProcess(const PosixSocatProcess&) = delete;
    PosixSocatProcess& operator=(const PosixSocatProcess&) = delete;

    bool isRunning() override;
    std::int32_t processIdentifier() const override { return pid_; }
    // SIGTERM and SIGCONT to the child unless it has already been reaped (its pid may then
    // belong to someone else).
    void terminate() override;
    bool isSuspended() override;
    // Polls the child's exit every few milliseconds until `limit`.
    bool waitForExit(std::chrono::milliseconds limit) override;
    // SIGKILL, under the same rule as terminate().
    void kill() override;

    // How the child ended, once isRunning() has seen it exit: "status 1", "signal 9", or
    // "unknown" when it was not ours to reap.
    std::string exitText();
    // The child's last error line (see ForwarderErrorOutput), waiting at most `limit` for
    // the rest of its output after it exited; empty without a captured standard error.
    std::string lastErrorLine(std::chrono::milliseconds limit);

private:
    // Reaps the child if it has exited; true while it runs. Caller holds mutex_.
    bool pollLocked();

    const pid_t pid_;
    std::mutex mutex_;
    std::shared_ptr<ForwarderErrorOutput> errorOutput_;
    bool exited_ = false;
    std::optional<int> waitStatus_;
};

} // namespace BrevantCore
