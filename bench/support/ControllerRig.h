#pragma once

#include "bench/support/CallTimes.h"

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Service/ServiceController.h"
#include "support/LoopbackHttpServer.h"
#include "support/TcpEchoServer.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace BrevantBench {

// The application's real object graph below the model (config store, service log, libcurl
// target resolver, socat manager with the socket probe, posix_spawn launcher, kill
// terminator and listener probe: the kernel-table one the application uses, or lsof alone) in a temporary
// home, against a loopback discovery endpoint that redirects to a loopback echo target. Every collaborator
// call is timed into times.
class ControllerRig {
public:
    // Writes the configuration (a free listen port, the discovery endpoint, a 5 s pace) and
    // loads it into the controller.
    enum class Probe { kernelTable, lsof };

    explicit ControllerRig(Probe probe = Probe::kernelTable);
    // Stops the forwarder through the controller.
    ~ControllerRig();
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    BrevantCore::ServiceController& controller() { return *controller_; }
    BrevantCore::SocatManager& socatManager() { return *socatManager_; }
    BrevantTest::LoopbackHttpServer& discovery() { return discovery_; }
    BrevantTest::TcpEchoServer& target() { return target_; }
    std::uint16_t listenPort() const { return listenPort_; }
    const std::filesystem::path& home() const { return home_.path(); }
    CallTimes& times() { return times_; }

private:
    BrevantTest::TempDir home_;
    BrevantTest::TcpEchoServer target_;
    BrevantTest::LoopbackHttpServer discovery_;
    std::uint16_t listenPort_ = 0;
    CallTimes times_;
    std::shared_ptr<BrevantCore::SocatManager> socatManager_;
    std::shared_ptr<BrevantCore::ServiceController> controller_;
};

} // namespace BrevantBench
