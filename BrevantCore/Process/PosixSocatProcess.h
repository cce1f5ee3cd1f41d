#pragma once

#include "BrevantCore/Process/SocatProcess.h"

#include <mutex>
#include <sys/types.h>

namespace BrevantCore {

// A forwarder child started by PosixSocatProcessLauncher. It reaps its own child, and only
// that one, so exited forwarders leave no zombies and the exit status of other children
// (lsof runs, the application's own) is never taken from their owners. Dropping the wrapper
// does not stop the child; a child still running then is reaped in the background when it
// ends.
class PosixSocatProcess final : public SocatProcess {
public:
    explicit PosixSocatProcess(pid_t pid) : pid_(pid) {}
    ~PosixSocatProcess() override;
    PosixSocatProcess(const PosixSocatProcess&) = delete;
    PosixSocatProcess& operator=(const PosixSocatProcess&) = delete;

    bool isRunning() override;
    std::int32_t processIdentifier() const override { return pid_; }
    // SIGTERM to the child unless it has already been reaped (its pid may then belong to
    // someone else).
    void terminate() override;

private:
    // Reaps the child if it has exited; true while it runs. Caller holds mutex_.
    bool pollLocked();

    const pid_t pid_;
    std::mutex mutex_;
    bool exited_ = false;
};

} // namespace BrevantCore
