/*
 * Gathers the parts of a service controller and wires them together on demand. Replacements are
 * stored first; a getter then returns the stored part or makes the real one, and keeps it for
 * later calls. Asking for the controller pulls in the socat manager, which in turn pulls in the
 * launcher, probes, terminator and exit watcher, with one log manager shared between socat's
 * output and the controller. Replacements belong before the first getter call, because a part
 * already made may have been handed out or built into another.
 */
#include "BrevantCore/Service/ControllerBuilder.h"

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Process/KernelListenerProbe.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PidfdExitWatcher.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/TcpConnectProbe.h"

#include <stdexcept>
#include <utility>

namespace BrevantCore {

// Only stores the paths; each is used when the part that needs it is made.
ControllerBuilder::ControllerBuilder(Files files) : files_(std::move(files)) {}

void ControllerBuilder::checkNotBuilt() const
{
    // The socat manager alone closes the builder, even before a controller exists: it already
    // holds its launcher, probes and terminator, so a later replacement would fill the slot
    // without reaching it. From then on parts the manager does not use, such as the target
    // resolver, are refused too.
    if (controller_ || socatManager_) {
        throw std::logic_error("ControllerBuilder: a part was replaced after the controller was built");
    }
}

ControllerBuilder& ControllerBuilder::withConfigStore(std::shared_ptr<ConfigStore> store)
{
    checkNotBuilt();
    // Passing null still counts as a replacement: the slot's optional then holds a null pointer,
    // so the getter returns null instead of making the real part. The other slots of this kind
    // behave the same way.
    configStore_.value = std::move(store);
    return *this;
}

ControllerBuilder& ControllerBuilder::withLogManager(std::shared_ptr<LogManager> log)
{
    checkNotBuilt();
    logManager_.value = std::move(log);
    return *this;
}

ControllerBuilder& ControllerBuilder::withLogMirror(std::shared_ptr<LogLineMirror> mirror)
{
    checkNotBuilt();
    // Read only when the real log manager is made, so it has no effect together with a log manager
    // set by the caller.
    logMirror_ = std::move(mirror);
    return *this;
}

ControllerBuilder& ControllerBuilder::withTargetResolver(std::shared_ptr<DynamicTargetResolving> resolver)
{
    checkNotBuilt();
    targetResolver_.value = std::move(resolver);
    return *this;
}

ControllerBuilder& ControllerBuilder::withPortChecker(std::shared_ptr<PortChecking> checker)
{
    checkNotBuilt();
    portChecker_.value = std::move(checker);
    return *this;
}

ControllerBuilder& ControllerBuilder::withProcessLauncher(std::shared_ptr<SocatProcessLaunching> launcher)
{
    checkNotBuilt();
    processLauncher_.value = std::move(launcher);
    return *this;
}

ControllerBuilder& ControllerBuilder::withListenerProbe(std::shared_ptr<ListenerProbing> probe)
{
    checkNotBuilt();
    listenerProbe_.value = std::move(probe);
    return *this;
}

ControllerBuilder& ControllerBuilder::withProcessTerminator(std::shared_ptr<ProcessTerminating> terminator)
{
    checkNotBuilt();
    processTerminator_.value = std::move(terminator);
    return *this;
}

ControllerBuilder& ControllerBuilder::withSleeper(SocatManager::Sleeper sleeper)
{
    checkNotBuilt();
    sleeper_ = std::move(sleeper);
    return *this;
}

ControllerBuilder& ControllerBuilder::withAddressResolver(std::shared_ptr<AddressResolving> resolver)
{
    checkNotBuilt();
    addressResolver_.value = std::move(resolver);
    return *this;
}

ControllerBuilder& ControllerBuilder::withExitWatcher(std::shared_ptr<PidfdExitWatcher> watcher)
{
    checkNotBuilt();
    exitWatcher_.value = std::move(watcher);
    return *this;
}

ControllerBuilder& ControllerBuilder::withTargetProbe(std::shared_ptr<ConnectProbing> probe)
{
    checkNotBuilt();
    targetProbe_.value = std::move(probe);
    return *this;
}

ControllerBuilder& ControllerBuilder::withClock(ServiceController::Clock clock)
{
    checkNotBuilt();
    clock_ = std::move(clock);
    return *this;
}

ControllerBuilder& ControllerBuilder::withForwarder(std::shared_ptr<ConfigPersistence> persistence,
                                                    ForwarderKey key)
{
    checkNotBuilt();
    // A non-null persistence is what makes controller() choose the shared configuration. The key
    // also sets the prefix of socat's log lines, whichever configuration is chosen.
    persistence_ = std::move(persistence);
    key_ = std::move(key);
    return *this;
}

std::shared_ptr<ConfigStore> ControllerBuilder::configStore()
{
    // The factory runs at once inside get() or not at all, so capturing `this` never outlasts the
    // call.
    return configStore_.get([this] { return std::make_shared<ConfigStore>(files_.configFile); });
}

std::shared_ptr<LogManager> ControllerBuilder::logManager()
{
    return logManager_.get([this] {
        return std::make_shared<LogManager>(files_.logFile, std::make_shared<LocalTimeZone>(), logMirror_);
    });
}

std::shared_ptr<DynamicTargetResolving> ControllerBuilder::targetResolver()
{
    return targetResolver_.get([] { return std::make_shared<TargetResolver>(); });
}

std::shared_ptr<PidfdExitWatcher> ControllerBuilder::exitWatcher()
{
    return exitWatcher_.get([] { return std::make_shared<PidfdExitWatcher>(); });
}

std::shared_ptr<ConnectProbing> ControllerBuilder::targetProbe()
{
    return targetProbe_.get([] { return std::make_shared<TcpConnectProbe>(); });
}

std::shared_ptr<ListenerProbing> ControllerBuilder::listenerProbe()
{
    // The kernel's socket table answers in well under a millisecond where lsof takes tens;
    // lsof is asked only where the kernel cannot be (no sock_diag in this kernel or sandbox).
    return listenerProbe_.get([this] {
        return std::make_shared<KernelListenerProbe>(
            std::make_shared<LsofListenerProbe>(files_.lsofExecutable));
    });
}

std::shared_ptr<SocatManager> ControllerBuilder::socatManager()
{
    if (!socatManager_) {
        // With a replaced launcher this factory is skipped, and neither the prefix nor the log
        // callback below is set up.
        auto launcher = processLauncher_.get([this] {
            // What socat itself says (a failed bind, a refused target) goes into the service log,
            // under the forwarder's name for an additional one.
            const std::string prefix = key_.isFirst() ? std::string() : "[" + key_.name() + "] ";
            // For an additional forwarder named "web" the prefix is "[web] ", so "bind failed" is
            // logged as "[web] bind failed"; the first forwarder's lines stay unprefixed. The
            // callback owns its log pointer and prefix, so it does not depend on the builder
            // staying alive.
            return std::make_shared<PosixSocatProcessLauncher>(
                [log = logManager(), prefix](const std::string& message) {
                    // Stamped with the system clock directly; a clock set through withClock()
                    // reaches the controller only.
                    log->append(prefix + message, std::chrono::system_clock::now());
                });
        });
        // Assigned only after construction succeeds: if a part throws, the builder stays open, the
        // parts already made are kept, and the next call tries again.
        socatManager_ = std::make_shared<SocatManager>(
            files_.socatExecutable, portChecker_.get([] { return std::make_shared<NetworkPortChecker>(); }),
            std::move(launcher), listenerProbe(),
            processTerminator_.get([] { return std::make_shared<PosixProcessTerminator>(); }),
            sleeper_.value_or(SocatManager::defaultSleeper()),
            addressResolver_.get([] { return std::shared_ptr<AddressResolving>(); }), exitWatcher());
    }
    return socatManager_;
}

std::shared_ptr<ServiceController> ControllerBuilder::controller()
{
    if (!controller_) {
        // Once this returns, replacements are refused, even if constructing the controller then
        // throws. The builder keeps its own reference, so socatManager() goes on returning the
        // manager the controller uses.
        auto manager = socatManager();
        // Only the chosen branch is evaluated, so with a shared persistence configStore() is not
        // called here and no second store is made for the same file.
        controller_ =
            persistence_
                ? std::make_shared<ServiceController>(persistence_, key_, logManager(), targetResolver(),
                                                      std::move(manager), targetProbe(), clock_)
                : std::make_shared<ServiceController>(configStore(), logManager(), targetResolver(),
                                                      std::move(manager), targetProbe(), clock_);
    }
    return controller_;
}

} // namespace BrevantCore
