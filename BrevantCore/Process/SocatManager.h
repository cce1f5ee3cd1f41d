#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Process/AddressResolving.h"
#include "BrevantCore/Process/ForwarderExitWatching.h"
#include "BrevantCore/Process/ListenerProbing.h"
#include "BrevantCore/Process/PortChecking.h"
#include "BrevantCore/Process/ProcessTerminating.h"
#include "BrevantCore/Process/SocatProcessLaunching.h"
#include "BrevantCore/Process/SocatRuntimeStatus.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// Starts, stops and inspects the forwarder. It owns at most one forwarder it launched itself
// (the tracked process), recognises socat processes of our own user on the listen port that
// were started elsewhere and stops them by pid, and refuses to touch any other program on
// the port, another user's socat included.
// Not safe for concurrent use: the service controller calls it from one context only.
// Every operation blocks (lsof runs, connect tests of up to a second, pauses while a port
// is being released).
class SocatManager {
public:
    // Blocks the calling thread; replaced in tests so that the port-release wait costs nothing.
    using Sleeper = std::function<void(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds portReleasePause{100};
    static constexpr int portReleaseAttempts = 10;
    // How long a stopping forwarder of ours has to end on SIGTERM before it gets SIGKILL,
    // and then to end on that.
    static constexpr std::chrono::milliseconds terminateGrace{2000};
    static constexpr std::chrono::milliseconds killGrace{1000};

    // How the last stop that included the tracked forwarder ended it.
    struct TrackedStop {
        enum class Outcome { exited, killed, survived };
        std::int32_t pid;
        Outcome outcome;
        bool operator==(const TrackedStop& other) const = default;
    };

    // Without a probe nothing on the port can be named; without a terminator only the
    // tracked process can be stopped. Without an address resolver the system's is used. An
    // exit watch is given every forwarder launched and takes it back before any stop of ours.
    SocatManager(std::filesystem::path executableURL, std::shared_ptr<PortChecking> portChecker,
                 std::shared_ptr<SocatProcessLaunching> processLauncher,
                 std::shared_ptr<ListenerProbing> listenerProbe,
                 std::shared_ptr<ProcessTerminating> processTerminator, Sleeper sleeper = defaultSleeper(),
                 std::shared_ptr<AddressResolving> addressResolver = nullptr,
                 std::shared_ptr<ForwarderExitWatching> exitWatch = nullptr);

    static Sleeper defaultSleeper();

    // The tracked process's pid, also after it has exited, until the slot is emptied.
    std::optional<std::int32_t> trackedProcessIdentifier() const;
    // Whether the tracked process is there and still runs.
    bool hasRunningTrackedProcess() const;
    // Set by every stop that ended the tracked forwarder (nothing when it held none): whether
    // it exited on SIGTERM, needed SIGKILL, or was still there after that.
    const std::optional<TrackedStop>& lastTrackedStop() const { return lastTrackedStop_; }

    // The running tracked forwarder without asking anything else; otherwise the probe's
    // listener, otherwise a connect test. A stopped (SIGSTOP) forwarder of ours, tracked or
    // not, reads as notListening: it holds the port but forwards nothing.
    SocatRuntimeStatus runtimeStatus(const std::string& host, std::int64_t port);

    // Connections accepted on the port and still open, as the probe counts them; nothing
    // without a probe or when it cannot count. `listener` is the forwarder that listens there.
    // May raise the probe's error.
    std::optional<std::int64_t> acceptedConnections(const std::string& host, std::int64_t port,
                                                    std::optional<std::int32_t> listener);

    // Clears a foreign socat from the port if needed and launches the forwarder; returns
    // its pid. Raises SocatManagerError (targetIsListenEndpoint for a target that leads back
    // into the listen address, before anything is touched), ForwarderConfig::ValidationError,
    // TargetEndpoint::ValidationError (a host socat would misread, a port outside 1-65535)
    // or the platform's error.
    std::int32_t start(const ForwarderConfig& config, const TargetEndpoint& target);
    // Signals the tracked forwarder without waiting, then starts.
    std::int32_t restart(const ForwarderConfig& config, const TargetEndpoint& target);

    // Signals the tracked forwarder and empties the slot; noTrackedProcess when empty.
    void stop();
    // Like stopProcesses, without the list.
    void stop(const std::string& host, std::int64_t port);
    // Ends the tracked forwarder (waiting for it, see endTrackedProcess) and signals every
    // socat process of ours holding a socket whose local end is on the listen address (the
    // listener and the children it forked for connections; never a socat merely connected
    // to the port from elsewhere); returns the distinct pids, ascending. noTrackedProcess
    // when nothing was stopped; ListenerSearchError when the search for the others failed
    // (the tracked forwarder has been ended by then).
    std::vector<std::int32_t> stopProcesses(const std::string& host, std::int64_t port);
    // Signals every socat process on the port by pid, leaving the tracked slot alone.
    std::vector<std::int32_t> stopExternalSocatProcesses(const std::string& host, std::int64_t port);

    const std::filesystem::path& executableURL() const { return executableURL_; }

private:
    // Takes the tracked process back from the exit watch: its end is ours, not news.
    void unwatchTrackedProcess();
    // SIGTERM and SIGCONT to the tracked forwarder, a bounded wait for its exit, SIGKILL if
    // it is still there; records lastTrackedStop and empties the slot.
    void endTrackedProcess();
    // The connect test of the listen address as socat binds it (ListenEndpoint::connectHost).
    bool isListening(const std::string& host, std::int64_t port);
    // A socat process of our own user: the only kind adopted as a foreign forwarder,
    // cleared from the port or signalled by pid.
    bool isOwnForwarder(const ListenerProcess& process) const;
    bool canTerminateExistingSocat(const std::string& host, std::int64_t port);
    void waitForPortRelease(const std::string& host, std::int64_t port);
    std::vector<std::int32_t> stopProcesses(const std::string& host, std::int64_t port,
                                            bool includeTrackedProcess);
    static std::vector<ListenerProcess> uniqueProcesses(const std::vector<ListenerProcess>& processes);

    std::filesystem::path executableURL_;
    std::shared_ptr<PortChecking> portChecker_;
    std::shared_ptr<SocatProcessLaunching> processLauncher_;
    std::shared_ptr<ListenerProbing> listenerProbe_;
    std::shared_ptr<ProcessTerminating> processTerminator_;
    Sleeper sleeper_;
    std::shared_ptr<AddressResolving> addressResolver_;
    std::shared_ptr<ForwarderExitWatching> exitWatch_;
    std::shared_ptr<SocatProcess> trackedProcess_;
    std::optional<TrackedStop> lastTrackedStop_;
};

} // namespace BrevantCore
