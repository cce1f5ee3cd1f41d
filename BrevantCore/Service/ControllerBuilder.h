#pragma once

#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ServiceController.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace BrevantCore {

class ConfigStore;
class ConnectProbing;
class DynamicTargetResolving;
class LogLineMirror;
class LogManager;
class PidfdExitWatcher;

// The one place where the service controller and everything under it is put together. Every
// part is the real one (files at the given places, libcurl, posix_spawn, the kernel's socket
// table with lsof behind it, pidfd, a TCP connect to the target) unless a with...() call
// replaced it first; the application, the tests and the benchmarks all build through here, so
// a new part or a changed constructor is dealt with once.
//
// A part is made when it is first asked for and kept from then on, so what a caller gets from
// a getter is what the controller is built with. Replacing a part once the controller has
// been built is a programming error (std::logic_error).
class ControllerBuilder {
public:
    struct Files {
        std::filesystem::path configFile;
        std::filesystem::path logFile;
        std::filesystem::path socatExecutable;
        std::filesystem::path lsofExecutable;
    };

    explicit ControllerBuilder(Files files);

    ControllerBuilder& withConfigStore(std::shared_ptr<ConfigStore> store);
    ControllerBuilder& withLogManager(std::shared_ptr<LogManager> log);
    // Where the real log manager copies each line as well (the journal, under systemd).
    ControllerBuilder& withLogMirror(std::shared_ptr<LogLineMirror> mirror);
    ControllerBuilder& withTargetResolver(std::shared_ptr<DynamicTargetResolving> resolver);
    ControllerBuilder& withPortChecker(std::shared_ptr<PortChecking> checker);
    ControllerBuilder& withProcessLauncher(std::shared_ptr<SocatProcessLaunching> launcher);
    ControllerBuilder& withListenerProbe(std::shared_ptr<ListenerProbing> probe);
    ControllerBuilder& withProcessTerminator(std::shared_ptr<ProcessTerminating> terminator);
    ControllerBuilder& withSleeper(SocatManager::Sleeper sleeper);
    // Null: the system's own name lookup for the listen host.
    ControllerBuilder& withAddressResolver(std::shared_ptr<AddressResolving> resolver);
    // Null: a forwarder's own end is noticed by the next health check only.
    ControllerBuilder& withExitWatcher(std::shared_ptr<PidfdExitWatcher> watcher);
    // Null: the target itself is never asked; a listening forwarder counts as reachable.
    ControllerBuilder& withTargetProbe(std::shared_ptr<ConnectProbing> probe);
    ControllerBuilder& withClock(ServiceController::Clock clock);
    // Builds the controller of forwarder `key` on a working configuration shared with the
    // others (the config store is then not used); socat's own lines carry the name.
    ControllerBuilder& withForwarder(std::shared_ptr<ConfigPersistence> persistence, ForwarderKey key);

    const Files& files() const { return files_; }
    std::shared_ptr<ConfigStore> configStore();
    std::shared_ptr<LogManager> logManager();
    std::shared_ptr<DynamicTargetResolving> targetResolver();
    std::shared_ptr<PidfdExitWatcher> exitWatcher();
    std::shared_ptr<ConnectProbing> targetProbe();
    std::shared_ptr<SocatManager> socatManager();
    std::shared_ptr<ServiceController> controller();

private:
    // One replaceable part: absent until it is set or first asked for.
    template <typename T> struct Part {
        std::optional<std::shared_ptr<T>> value;

        template <typename Make> std::shared_ptr<T> get(Make make)
        {
            if (!value) {
                value = make();
            }
            return *value;
        }
    };

    void checkNotBuilt() const;
    std::shared_ptr<ListenerProbing> listenerProbe();

    Files files_;
    Part<ConfigStore> configStore_;
    Part<LogManager> logManager_;
    std::shared_ptr<LogLineMirror> logMirror_;
    Part<DynamicTargetResolving> targetResolver_;
    Part<PortChecking> portChecker_;
    Part<SocatProcessLaunching> processLauncher_;
    Part<ListenerProbing> listenerProbe_;
    Part<ProcessTerminating> processTerminator_;
    std::optional<SocatManager::Sleeper> sleeper_;
    Part<AddressResolving> addressResolver_;
    Part<PidfdExitWatcher> exitWatcher_;
    Part<ConnectProbing> targetProbe_;
    ServiceController::Clock clock_ = std::chrono::system_clock::now;
    std::shared_ptr<ConfigPersistence> persistence_;
    ForwarderKey key_ = ForwarderKey::first();
    std::shared_ptr<SocatManager> socatManager_;
    std::shared_ptr<ServiceController> controller_;
};

} // namespace BrevantCore
