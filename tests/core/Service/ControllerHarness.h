/*
 * Wires the parts together through member initializers, which run in declaration order: the folder
 * gives the paths, the paths give the store and the log, and the builder takes these with the
 * fakes to yield first the manager and then the controller. Tests hold the same shared pointers
 * the builder received, so they can change a fake's answer or read the log after the controller
 * exists. loadWith() puts a configuration in place, occupy() sets up a busy port, and logLines()
 * and savedConfig() read back what came of it.
 */
#pragma once

// A service controller on a real config file and a real log in a temporary folder, with
// fakes for the target lookup and for everything the forwarder manager touches.

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ControllerBuilder.h"
#include "BrevantCore/Service/ServiceController.h"

#include "support/FakeConnectProbe.h"
#include "support/FakeListenerProbe.h"
#include "support/FakePortChecker.h"
#include "support/FakeProcessTerminator.h"
#include "support/FakeSocatProcessLauncher.h"
#include "support/FakeTargetResolver.h"
#include "support/TempDir.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace BrevantTest {

// Gives the same instant on each call, so no time seems to pass between two readings. The store
// and the builder both take it as their clock.
inline std::chrono::system_clock::time_point fixedNow()
{
    return std::chrono::system_clock::from_time_t(1740809109); // 2025-03-01T06:05:09Z
}

// A file that cannot be opened reads as an empty string, so a missing log and an empty one look
// the same to logLines().
inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The text must parse: the result is unwrapped at once, with no branch for a failure.
inline BrevantCore::Url url(const std::string& text)
{
    return BrevantCore::Url::parse(text).value();
}

struct ControllerHarness {
    static inline const std::string discovery = "http://discovery.test/target";

    // Must stay first: both paths below are built from it, and members are destroyed in reverse
    // order, so the folder outlives the harness's own pointers to the store and the log.
    TempDir home;
    std::filesystem::path configFile = home / "config" / "Brevant" / "config.json";
    std::filesystem::path logFile = home / "state" / "Logs" / "Brevant" / "service.log";

    std::shared_ptr<BrevantCore::ConfigStore> store =
        std::make_shared<BrevantCore::ConfigStore>(configFile, fixedNow);
    std::shared_ptr<BrevantCore::LogManager> logs = std::make_shared<BrevantCore::LogManager>(logFile);
    std::shared_ptr<FakeTargetResolver> resolver = std::make_shared<FakeTargetResolver>();
    std::shared_ptr<FakePortChecker> portChecker = std::make_shared<FakePortChecker>();
    std::shared_ptr<FakeListenerProbe> probe = std::make_shared<FakeListenerProbe>();
    std::shared_ptr<FakeSocatProcessLauncher> launcher = std::make_shared<FakeSocatProcessLauncher>();
    std::shared_ptr<FakeProcessTerminator> terminator = std::make_shared<FakeProcessTerminator>();
    std::shared_ptr<FakeConnectProbe> targetProbe = std::make_shared<FakeConnectProbe>();
    BrevantCore::ControllerBuilder builder{{configFile, logFile, "/usr/bin/socat", "/usr/bin/lsof"}};
    // All replacements go into the builder here, before controller() is called on it below, so
    // these two members must keep their order. The sleeper returns at once, so a pause requested
    // through it costs a test no real time.
    std::shared_ptr<BrevantCore::SocatManager> manager = builder.withConfigStore(store)
                                                             .withLogManager(logs)
                                                             .withTargetResolver(resolver)
                                                             .withPortChecker(portChecker)
                                                             .withProcessLauncher(launcher)
                                                             .withListenerProbe(probe)
                                                             .withProcessTerminator(terminator)
                                                             .withSleeper([](std::chrono::milliseconds) {})
                                                             .withExitWatcher(nullptr)
                                                             .withTargetProbe(targetProbe)
                                                             .withClock(fixedNow)
                                                             .socatManager();
    std::shared_ptr<BrevantCore::ServiceController> controller = builder.controller();

    // The configuration every scenario starts from: the discovery URL above and, unless told
    // otherwise, a cached target.
    static BrevantCore::ForwarderConfig config(
        std::optional<BrevantCore::TargetEndpoint> target = BrevantCore::TargetEndpoint("192.0.2.10", 3260))
    {
        // Starts from the defaults so that just these two fields differ from them. Passing
        // std::nullopt gives a configuration with no cached target.
        auto value = BrevantCore::ForwarderConfig::defaults();
        value.discoveryURL = url(discovery);
        value.target = std::move(target);
        return value;
    }

    // Writes the configuration file and loads it, then forgets the lines written so far.
    void loadWith(const BrevantCore::ForwarderConfig& value)
    {
        store->save(value);
        controller->load();
        // Comes last so that lines logged by the save or the load go too. With no log file yet,
        // remove() returns false instead of throwing.
        std::filesystem::remove(logFile);
    }

    // A program that is not Quorel's own forwarder listens on the port.
    void occupy(const std::string& name, std::int32_t pid, bool connectable = true)
    {
        // The fakes are set together so that their answers agree on one listener. With connectable
        // false the port still has a process, but the port checker answers no by default.
        probe->listenerAnswer = BrevantCore::ListenerProcess{name, pid};
        probe->processesAnswer = {BrevantCore::ListenerProcess{name, pid}};
        portChecker->defaultAnswer = connectable;
    }

    // The messages of the service log, in order, without their "[timestamp] " prefix.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(fileText(logFile));
        for (std::string line; std::getline(in, line);) {
            // In "[2025-03-01 06:05:09] text" the stamp fills positions 1 to 19, the bracket
            // closes at 20 and the message starts at 22. A line of another shape, or with nothing
            // after the prefix, is kept whole behind a "?", so it shows up in a comparison instead
            // of vanishing.
            lines.push_back(line.size() > 22 && line[0] == '[' && line[20] == ']' ? line.substr(22)
                                                                                  : "?" + line);
        }
        return lines;
    }

    // Asks the store and not the controller, so a test can check what was saved.
    BrevantCore::ForwarderConfig savedConfig() const { return store->load(); }
};

} // namespace BrevantTest
