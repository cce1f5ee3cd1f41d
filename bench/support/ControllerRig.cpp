/*
 * Builds a controller from a configuration saved in a temporary home, with timing wrappers around
 * its resolver, port checker, launcher and listener probe. The wrappers report into the rig's one
 * CallTimes, under a label for each kind of call where one is given. The configuration has to be
 * saved before load() is called at the end of the constructor.
 */
#include "bench/support/ControllerRig.h"

#include "bench/support/TimedLauncher.h"
#include "bench/support/TimedListenerProbe.h"
#include "bench/support/TimedPortChecker.h"
#include "bench/support/TimedResolver.h"

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Process/KernelListenerProbe.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ControllerBuilder.h"
#include "support/LoopbackAddress.h"
#include "support/SystemTools.h"

namespace BrevantBench {

using namespace BrevantCore;

ControllerRig::ControllerRig(Probe probe)
{
    discovery_.redirectTo(target_.host(), target_.port());
    listenPort_ = BrevantTest::LoopbackAddress::unusedPort();

    const auto configFile = home_.path() / "config" / "Brevant" / "config.json";
    const auto logFile = home_.path() / "state" / "Logs" / "Brevant" / "service.log";
    auto configStore = std::make_shared<ConfigStore>(configFile);
    // The configuration names only the discovery URL; the echo target's address is reached through
    // the redirect set above.
    configStore->save(ForwarderConfig(ForwarderConfig::defaultListenHost, listenPort_,
                                      *Url::parse(discovery_.url("/dynamic-port")), 5,
                                      ForwarderConfig::defaultFailureThreshold, false,
                                      ForwarderConfig::defaultLogRetentionDays, std::nullopt, {}));

    const auto lsof = BrevantTest::SystemTools::lsof().value_or("/usr/bin/lsof");
    const auto byLsof = std::make_shared<LsofListenerProbe>(lsof);
    std::shared_ptr<ListenerProbing> listenerProbe = byLsof;
    if (probe == Probe::kernelTable) {
        // The kernel probe is built around the lsof one, so an LsofListenerProbe exists in both
        // modes; Probe::lsof uses it alone.
        listenerProbe = std::make_shared<KernelListenerProbe>(byLsof);
    }
    // The real parts, each timed where the bench reports its cost.
    ControllerBuilder builder(
        {configFile, logFile, BrevantTest::SystemTools::socat().value_or("/usr/bin/socat"), lsof});
    // CallTimes holds a mutex and can't be copied, so the wrappers all work on this rig's times_.
    // The listener probe's label follows the chosen mode, which keeps the two apart in the
    // entries.
    socatManager_ =
        builder.withConfigStore(std::move(configStore))
            .withTargetResolver(std::make_shared<TimedResolver>(std::make_shared<TargetResolver>(), times_))
            .withPortChecker(
                std::make_shared<TimedPortChecker>(std::make_shared<NetworkPortChecker>(), times_))
            .withProcessLauncher(
                std::make_shared<TimedLauncher>(std::make_shared<PosixSocatProcessLauncher>(), times_))
            .withListenerProbe(std::make_shared<TimedListenerProbe>(
                listenerProbe, times_, probe == Probe::kernelTable ? "kernel probe" : "lsof"))
            .withExitWatcher(nullptr)
            .withTargetProbe(nullptr)
            .socatManager();
    controller_ = builder.controller();
    controller_->load();
}

ControllerRig::~ControllerRig()
{
    // Runs before any member is destroyed, so the home directory and both loopback servers still
    // exist during the stop.
    controller_->stop();
}

} // namespace BrevantBench
