#include "BrevantApp/Service/UnixSignalWatcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace BrevantApp {

namespace {

// The pipe the handler writes to; file-scope because a signal handler gets no context.
int pipeFds[2] = {-1, -1};
// Set by catchForLife: the handler and the pipe stay until the process ends.
bool caughtForLife = false;

} // namespace

void UnixSignalWatcher::install(const std::vector<int>& signalNumbers)
{
    if (pipeFds[0] < 0) {
        // Close-on-exec keeps the pipe out of the forwarder processes; non-blocking so that
        // a flood of signals never blocks the handler.
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
    }
    struct sigaction action = {};
    action.sa_handler = &UnixSignalWatcher::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalNumbers) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

void UnixSignalWatcher::catchForLife(std::initializer_list<int> signalNumbers)
{
    install(std::vector<int>(signalNumbers));
    caughtForLife = true;
}

bool UnixSignalWatcher::hasPendingSignal()
{
    if (pipeFds[0] < 0) {
        return false;
    }
    pollfd entry{pipeFds[0], POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), signals_(signalNumbers)
{
    install(signals_);
    // A signal caught before this watcher existed is still in the pipe: the notifier reports
    // it at the first turn of the event loop.
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readPendingSignals);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    notifier_.reset();
    if (caughtForLife) {
        return;
    }
    for (const int signalNumber : signals_) {
        std::signal(signalNumber, SIG_DFL);
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void UnixSignalWatcher::handle(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

void UnixSignalWatcher::readPendingSignals()
{
    unsigned char bytes[16];
    std::vector<int> received;
    for (;;) {
        const ssize_t count = ::read(pipeFds[0], bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        for (ssize_t index = 0; index < count; ++index) {
            received.push_back(bytes[index]);
        }
    }
    for (const int signalNumber : received) {
        emit signalReceived(signalNumber);
    }
}

} // namespace BrevantApp
