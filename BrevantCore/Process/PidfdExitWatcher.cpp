#include "BrevantCore/Process/PidfdExitWatcher.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace BrevantCore {

namespace {

int openPidfd(std::int32_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

PidfdExitWatcher::PidfdExitWatcher(ExitHandler handler) : handler_(std::move(handler))
{
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd for the forwarder watch");
    }
    thread_ = std::thread([this] { run(); });
}

PidfdExitWatcher::~PidfdExitWatcher()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        clearLocked();
    }
    wake();
    thread_.join();
    ::close(wakeFd_);
}

void PidfdExitWatcher::watch(std::int32_t pid)
{
    {
        std::lock_guard lock(mutex_);
        clearLocked();
        pid_ = pid;
        pidFd_ = openPidfd(pid);
        if (pidFd_ < 0) {
            // Gone already (or pidfds are missing: then the health check still notices).
            goneBeforeWatch_ = errno == ESRCH ? pid : 0;
            pid_ = 0;
        }
    }
    wake();
}

void PidfdExitWatcher::setHandler(ExitHandler handler)
{
    // Waits for a report in progress: once this returns, the old handler is not called again.
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void PidfdExitWatcher::forget(std::int32_t pid)
{
    {
        std::lock_guard lock(mutex_);
        if (pid_ != pid && goneBeforeWatch_ != pid) {
            return;
        }
        clearLocked();
    }
    wake();
}

void PidfdExitWatcher::clearLocked()
{
    if (pidFd_ >= 0) {
        ::close(pidFd_);
    }
    pidFd_ = -1;
    pid_ = 0;
    goneBeforeWatch_ = 0;
}

void PidfdExitWatcher::report(std::int32_t pid)
{
    std::lock_guard lock(handlerMutex_);
    if (handler_) {
        handler_(pid);
    }
}

void PidfdExitWatcher::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void PidfdExitWatcher::run()
{
    for (;;) {
        std::int32_t exited = 0;
        std::int32_t watched = 0;
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard lock(mutex_);
            if (ending_) {
                return;
            }
            if (goneBeforeWatch_ != 0) {
                exited = goneBeforeWatch_;
                goneBeforeWatch_ = 0;
            }
            // The poll works on a duplicate, so that a forget() closing the original while
            // the poll runs cannot hand its number to an unrelated descriptor.
            fds[1].fd = pidFd_ >= 0 ? ::fcntl(pidFd_, F_DUPFD_CLOEXEC, 0) : -1;
            watched = pid_;
        }
        if (exited != 0) {
            if (fds[1].fd >= 0) {
                ::close(fds[1].fd);
            }
            report(exited);
            continue;
        }
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno != EINTR) {
            ready = 0;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
        }
        if (fds[1].fd >= 0) {
            const bool ended = (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            ::close(fds[1].fd);
            if (ended) {
                std::int32_t pid = 0;
                {
                    std::lock_guard lock(mutex_);
                    // Reported only while it is still the watched process (not forgotten,
                    // not replaced by a newer one meanwhile).
                    if (watched != 0 && pid_ == watched) {
                        pid = pid_;
                        clearLocked();
                    }
                }
                if (pid != 0) {
                    report(pid);
                }
            }
        }
    }
}

} // namespace BrevantCore
