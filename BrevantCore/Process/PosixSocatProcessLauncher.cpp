#include "BrevantCore/Process/PosixSocatProcessLauncher.h"

#include "BrevantCore/Process/ChildListenerCheck.h"
#include "BrevantCore/Process/PosixSocatProcess.h"
#include "BrevantCore/Process/PosixSpawner.h"
#include "BrevantCore/Process/SocatManagerError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace BrevantCore {

namespace {

// How long an exited child's last words may take to arrive after its exit was seen.
constexpr std::chrono::milliseconds exitOutputWait{500};

} // namespace

PosixSocatProcessLauncher::PosixSocatProcessLauncher(ForwarderErrorOutput::Sink messageSink,
                                                     std::chrono::milliseconds startWait)
    : messageSink_(std::move(messageSink)), startWait_(startWait)
{
}

std::shared_ptr<SocatProcess> PosixSocatProcessLauncher::launch(const SocatCommand& command)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot create error pipe for " + command.executableURL().string());
    }
    pid_t pid = 0;
    try {
        pid = PosixSpawner::spawn(command.executableURL(), command.arguments(), -1, fds[1]);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);

    std::shared_ptr<ForwarderErrorOutput> errorOutput;
    try {
        errorOutput = ForwarderErrorOutput::start(fds[0], messageSink_);
    } catch (...) {
        // Nobody could read what it writes: a forwarder that might stall is not started.
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw;
    }
    auto process = std::make_shared<PosixSocatProcess>(pid, errorOutput);

    const auto deadline = std::chrono::steady_clock::now() + startWait_;
    for (;;) {
        if (!process->isRunning()) {
            throw SocatManagerError::processExitedAtStart(process->exitText(),
                                                          process->lastErrorLine(exitOutputWait));
        }
        // The child's own listening socket, not a connect test: a test connection would make
        // socat fork a connection to the target.
        if (ChildListenerCheck::listensOn(pid, command.listenPort())) {
            return process;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            process->terminate();
            throw SocatManagerError::processNotListening(command.listenHost(), command.listenPort());
        }
        std::this_thread::sleep_for(pollPause);
    }
}

} // namespace BrevantCore
