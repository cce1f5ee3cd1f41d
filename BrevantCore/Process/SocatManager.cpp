#include "BrevantCore/Process/SocatManager.h"

#include "BrevantCore/Process/ListenEndpoint.h"
#include "BrevantCore/Process/ListenerSearchError.h"
#include "BrevantCore/Process/SocatCommand.h"
#include "BrevantCore/Process/SocatManagerError.h"
#include "BrevantCore/Process/SystemAddressResolver.h"

#include <algorithm>
#include <set>
#include <thread>

namespace BrevantCore {

SocatManager::SocatManager(std::filesystem::path executableURL, std::shared_ptr<PortChecking> portChecker,
                           std::shared_ptr<SocatProcessLaunching> processLauncher,
                           std::shared_ptr<ListenerProbing> listenerProbe,
                           std::shared_ptr<ProcessTerminating> processTerminator, Sleeper sleeper,
                           std::shared_ptr<AddressResolving> addressResolver,
                           std::shared_ptr<ForwarderExitWatching> exitWatch)
    : executableURL_(std::move(executableURL)), portChecker_(std::move(portChecker)),
      processLauncher_(std::move(processLauncher)), listenerProbe_(std::move(listenerProbe)),
      processTerminator_(std::move(processTerminator)), sleeper_(std::move(sleeper)),
      addressResolver_(addressResolver ? std::move(addressResolver)
                                       : std::make_shared<SystemAddressResolver>()),
      exitWatch_(std::move(exitWatch))
{
}

SocatManager::Sleeper SocatManager::defaultSleeper()
{
    return [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
}

std::optional<std::int32_t> SocatManager::trackedProcessIdentifier() const
{
    if (!trackedProcess_) {
        return std::nullopt;
    }
    return trackedProcess_->processIdentifier();
}

bool SocatManager::hasRunningTrackedProcess() const
{
    return trackedProcess_ && trackedProcess_->isRunning();
}

SocatRuntimeStatus SocatManager::runtimeStatus(const std::string& host, std::int64_t port)
{
    if (hasRunningTrackedProcess()) {
        // A stopped forwarder holds the port and forwards nothing: as good as missing, so
        // that a check replaces it.
        if (trackedProcess_->isSuspended()) {
            return SocatRuntimeStatus::notListening();
        }
        return SocatRuntimeStatus::trackedSocat(trackedProcess_->processIdentifier());
    }
    if (listenerProbe_) {
        if (const auto listener = listenerProbe_->listener(host, port)) {
            // Another user's socat is not a forwarder we may adopt or clear: to us it is a
            // program like any other on the port.
            if (isOwnForwarder(*listener)) {
                if (processTerminator_ && processTerminator_->isSuspended(listener->processIdentifier)) {
                    return SocatRuntimeStatus::notListening();
                }
                return SocatRuntimeStatus::externalSocat(listener->processIdentifier);
            }
            return SocatRuntimeStatus::occupiedByUnknownProcess(listener->commandName,
                                                                listener->processIdentifier);
        }
    }
    if (isListening(host, port)) {
        return SocatRuntimeStatus::occupiedByUnknownProcess("unknown", 0);
    }
    return SocatRuntimeStatus::notListening();
}

std::optional<std::int64_t> SocatManager::acceptedConnections(const std::string& host, std::int64_t port,
                                                              std::optional<std::int32_t> listener)
{
    return listenerProbe_ ? listenerProbe_->acceptedConnections(host, port, listener) : std::nullopt;
}

std::int32_t SocatManager::start(const ForwarderConfig& config, const TargetEndpoint& target)
{
    const std::string& host = config.listenHost;
    const std::int64_t port = config.listenPort;
    if (hasRunningTrackedProcess() && !trackedProcess_->isSuspended()) {
        throw SocatManagerError::processAlreadyRunning();
    }
    // Whether the target came from discovery or from the stored config, a target socat would
    // misread, and one that leads back into the listener (socat would fork without end), are
    // refused before any process on the port is touched.
    SocatCommand::validatedTargetHost(target);
    if (ListenEndpoint(host, port, *addressResolver_).isReachedBy(target)) {
        throw SocatManagerError::targetIsListenEndpoint(target.host(), target.port());
    }
    // A stopped forwarder of ours is replaced: it holds the port and serves nobody.
    if (hasRunningTrackedProcess()) {
        endTrackedProcess();
    }
    if (isListening(host, port)) {
        if (!canTerminateExistingSocat(host, port)) {
            throw SocatManagerError::portOccupiedByUnknownProcess(host, port);
        }
        stopProcesses(host, port, true);
        waitForPortRelease(host, port);
    }
    if (isListening(host, port)) {
        throw SocatManagerError::portOccupiedByUnknownProcess(host, port);
    }
    const SocatCommand command(executableURL_, host, port, target);
    auto process = processLauncher_->launch(command);
    trackedProcess_ = std::move(process);
    if (exitWatch_) {
        exitWatch_->watch(trackedProcess_->processIdentifier());
    }
    return trackedProcess_->processIdentifier();
}

std::int32_t SocatManager::restart(const ForwarderConfig& config, const TargetEndpoint& target)
{
    if (trackedProcess_) {
        unwatchTrackedProcess();
        trackedProcess_->terminate();
        trackedProcess_.reset();
    }
    return start(config, target);
}

void SocatManager::stop()
{
    if (!trackedProcess_) {
        throw SocatManagerError::noTrackedProcess();
    }
    unwatchTrackedProcess();
    trackedProcess_->terminate();
    trackedProcess_.reset();
}

void SocatManager::stop(const std::string& host, std::int64_t port)
{
    stopProcesses(host, port, true);
}

std::vector<std::int32_t> SocatManager::stopProcesses(const std::string& host, std::int64_t port)
{
    return stopProcesses(host, port, true);
}

std::vector<std::int32_t> SocatManager::stopExternalSocatProcesses(const std::string& host, std::int64_t port)
{
    return stopProcesses(host, port, false);
}

void SocatManager::endTrackedProcess()
{
    // A stop is reported only once the child is gone: SIGTERM (and SIGCONT for a stopped
    // one), then, for our own child only, SIGKILL when it has not ended within the grace
    // period. Other processes are signalled by pid, where a pid reused meanwhile could be
    // somebody else's, so they get SIGTERM alone.
    TrackedStop result{trackedProcess_->processIdentifier(), TrackedStop::Outcome::exited};
    unwatchTrackedProcess();
    trackedProcess_->terminate();
    if (!trackedProcess_->waitForExit(terminateGrace)) {
        trackedProcess_->kill();
        result.outcome = trackedProcess_->waitForExit(killGrace) ? TrackedStop::Outcome::killed
                                                                 : TrackedStop::Outcome::survived;
    }
    lastTrackedStop_ = result;
    trackedProcess_.reset();
}

void SocatManager::unwatchTrackedProcess()
{
    if (exitWatch_ && trackedProcess_) {
        exitWatch_->forget(trackedProcess_->processIdentifier());
    }
}

bool SocatManager::isListening(const std::string& host, std::int64_t port)
{
    return portChecker_->isListening(ListenEndpoint(host, port, *addressResolver_).connectHost(), port);
}

bool SocatManager::isOwnForwarder(const ListenerProcess& process) const
{
    // Without a terminator nothing is cleared anyway, and there is nobody to ask.
    return process.isSocat() &&
           (!processTerminator_ || processTerminator_->isOwnProcess(process.processIdentifier));
}

bool SocatManager::canTerminateExistingSocat(const std::string& host, std::int64_t port)
{
    if (!listenerProbe_ || !processTerminator_) {
        return false;
    }
    std::vector<ListenerProcess> processes;
    try {
        processes = listenerProbe_->processes(host, port);
    } catch (...) {
        return false;
    }
    // Clearing is only worth it when socat alone holds the port: with any other program on it
    // the start fails anyway, and signalling socat first would have hurt for nothing.
    // Another user's socat counts as such a program.
    return !processes.empty() && std::all_of(processes.begin(), processes.end(),
                                             [this](const auto& process) { return isOwnForwarder(process); });
}

void SocatManager::waitForPortRelease(const std::string& host, std::int64_t port)
{
    for (int attempt = 0; attempt < portReleaseAttempts; ++attempt) {
        bool listening = true;
        try {
            listening = isListening(host, port);
        } catch (...) {
            // A failed test counts as "still busy"; the caller tests once more itself.
        }
        if (!listening) {
            return;
        }
        sleeper_(portReleasePause);
    }
}

std::vector<std::int32_t> SocatManager::stopProcesses(const std::string& host, std::int64_t port,
                                                      bool includeTrackedProcess)
{
    std::set<std::int32_t> signalled;
    std::vector<std::int32_t> stopped;
    lastTrackedStop_.reset();
    if (includeTrackedProcess && trackedProcess_) {
        const std::int32_t pid = trackedProcess_->processIdentifier();
        signalled.insert(pid);
        stopped.push_back(pid);
        endTrackedProcess();
    }
    if (listenerProbe_ && processTerminator_) {
        std::vector<ListenerProcess> found;
        try {
            found = listenerProbe_->processes(host, port);
        } catch (const std::system_error& error) {
            throw ListenerSearchError(error);
        }
        std::vector<ListenerProcess> socats;
        for (auto& process : found) {
            // Run as root the probe sees every user's sockets: another user's process is
            // skipped, neither signalled nor an error, so that every one of ours still is.
            if (isOwnForwarder(process)) {
                socats.push_back(std::move(process));
            }
        }
        // socat forks one child per connection and SIGTERM to the listener does not end
        // them, so every one holding a socket on the port is signalled by pid.
        for (const auto& process : uniqueProcesses(socats)) {
            if (signalled.count(process.processIdentifier) != 0) {
                continue;
            }
            processTerminator_->terminate(process.processIdentifier);
            signalled.insert(process.processIdentifier);
            stopped.push_back(process.processIdentifier);
        }
    }
    if (stopped.empty()) {
        throw SocatManagerError::noTrackedProcess();
    }
    std::sort(stopped.begin(), stopped.end());
    stopped.erase(std::unique(stopped.begin(), stopped.end()), stopped.end());
    return stopped;
}

std::vector<ListenerProcess> SocatManager::uniqueProcesses(const std::vector<ListenerProcess>& processes)
{
    std::vector<ListenerProcess> unique;
    std::set<std::int32_t> seen;
    for (const auto& process : processes) {
        if (seen.insert(process.processIdentifier).second) {
            unique.push_back(process);
        }
    }
    return unique;
}

} // namespace BrevantCore
