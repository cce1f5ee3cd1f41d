#pragma once

#include "BrevantCore/Process/ForwarderExitWatching.h"

#include <functional>
#include <mutex>
#include <thread>

namespace BrevantCore {

// Watches one process through a pidfd on a thread of its own and calls the handler, on that
// thread, when the process ends. The process is not reaped here (its owner does that), and
// no other child is waited for: the pidfd turns readable as the process exits, zombie or not.
class PidfdExitWatcher final : public ForwarderExitWatching {
public:
    using ExitHandler = std::function<void(std::int32_t pid)>;

    // Raises std::system_error when the wake-up descriptor or the thread cannot be created.
    explicit PidfdExitWatcher(ExitHandler handler = nullptr);
    ~PidfdExitWatcher() override;
    PidfdExitWatcher(const PidfdExitWatcher&) = delete;
    PidfdExitWatcher& operator=(const PidfdExitWatcher&) = delete;

    // A process that is already gone (no pidfd can be opened for it) is reported at once.
    void watch(std::int32_t pid) override;
    void forget(std::int32_t pid) override;
    // Replaces the handler (ends reported meanwhile without one are dropped): the object
    // graph is built before whoever acts on the ends exists, and that goes first at the end.
    void setHandler(ExitHandler handler);

private:
    void run();
    void report(std::int32_t pid);
    void wake();
    // Closes the watched pidfd; caller holds mutex_.
    void clearLocked();

    // Held while the handler runs, so that replacing it waits for a report in progress.
    std::mutex handlerMutex_;
    ExitHandler handler_;
    std::mutex mutex_;
    int wakeFd_ = -1;
    int pidFd_ = -1;
    std::int32_t pid_ = 0;
    // A pid whose end is to be reported without a pidfd (it was gone when watched).
    std::int32_t goneBeforeWatch_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace BrevantCore
