#include "BrevantCore/Process/PosixSocatProcess.h"

#include "BrevantCore/Process/ProcessRunState.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <system_error>
#include <thread>

namespace BrevantCore {

PosixSocatProcess::~PosixSocatProcess()
{
    std::lock_guard lock(mutex_);
    if (pollLocked()) {
        const pid_t pid = pid_;
        try {
            std::thread([pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the child is left to be collected when the application ends.
        }
    }
}

bool PosixSocatProcess::isRunning()
{
    std::lock_guard lock(mutex_);
    return pollLocked();
}

void PosixSocatProcess::terminate()
{
    std::lock_guard lock(mutex_);
    // An exited but unreaped child still owns its pid, so signalling it is harmless; only a
    // reaped one must be left alone. A stopped child keeps SIGTERM pending until it is
    // continued, so it is continued right after.
    if (!exited_) {
        ::kill(pid_, SIGTERM);
        ::kill(pid_, SIGCONT);
    }
}

bool PosixSocatProcess::isSuspended()
{
    std::lock_guard lock(mutex_);
    return pollLocked() && ProcessRunState::isSuspended(pid_);
}

bool PosixSocatProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (isRunning()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PosixSocatProcess::kill()
{
    std::lock_guard lock(mutex_);
    if (!exited_) {
        ::kill(pid_, SIGKILL);
    }
}

bool PosixSocatProcess::pollLocked()
{
    if (exited_) {
        return false;
    }
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        return true;
    }
    // Reaped now, or (ECHILD) no longer ours to wait for: either way it is not running.
    exited_ = true;
    if (result == pid_) {
        waitStatus_ = status;
    }
    return false;
}

std::string PosixSocatProcess::exitText()
{
    std::lock_guard lock(mutex_);
    if (!waitStatus_) {
        return "unknown";
    }
    if (WIFEXITED(*waitStatus_)) {
        return "status " + std::to_string(WEXITSTATUS(*waitStatus_));
    }
    if (WIFSIGNALED(*waitStatus_)) {
        return "signal " + std::to_string(WTERMSIG(*waitStatus_));
    }
    return "unknown";
}

std::string PosixSocatProcess::lastErrorLine(std::chrono::milliseconds limit)
{
    if (!errorOutput_) {
        return {};
    }
    errorOutput_->waitForEnd(limit);
    return errorOutput_->lastErrorLine();
}

} // namespace BrevantCore
