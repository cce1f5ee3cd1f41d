// Quorel run as root sees, through lsof, the forwarders and clients of every user. It must
// adopt, clear and stop only its own user's: kill() as root would reach anybody's process,
// so the owner is checked first.

#include "BrevantCore/Process/ChildListenerCheck.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Process/SocatManagerError.h"

#include "support/LoopbackAddress.h"
#include "support/ProgramProcess.h"
#include "support/SystemTools.h"
#include "support/TcpEchoServer.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

using namespace BrevantCore;
using BrevantTest::SystemTools;

constexpr uid_t kNobody = 65534;

// A child running `program` as the user nobody; killed and reaped when the object goes.
class ProcessOfNobody : public BrevantTest::ProgramProcess {
public:
    explicit ProcessOfNobody(std::vector<std::string> program) : ProgramProcess(std::move(program), kNobody)
    {
    }
};

int errnoOfTerminate(std::int32_t pid)
{
    try {
        PosixProcessTerminator().terminate(pid);
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}

TEST(PosixProcessTerminatorOwner, RootLeavesAnotherUsersProcessAlone)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "without root kill itself refuses other users' processes";
    }
    ProcessOfNobody other({"/bin/sleep", "60"});
    ASSERT_GT(other.pid(), 0);
    EXPECT_EQ(errnoOfTerminate(other.pid()), EPERM);
    EXPECT_TRUE(SystemTools::isProcessAlive(other.pid()));
}

TEST(PosixProcessTerminatorOwner, OwnProcessIsStillTerminated)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_EQ(errnoOfTerminate(child), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// The whole way, as root: lsof names another user's socat on the listen port. It is an
// unknown occupant, never a forwarder of ours: not reported as one, not adopted, not cleared
// and not signalled, and the stop is no error for it.
TEST(PosixProcessTerminatorOwner, AnotherUsersSocatOnThePortIsAnUnknownOccupant)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can see and signal other users' forwarders";
    }
    if (!SystemTools::socat() || !SystemTools::lsof()) {
        GTEST_SKIP() << "needs socat and lsof";
    }
    const auto port = BrevantTest::LoopbackAddress::unusedPort();
    ProcessOfNobody socat({SystemTools::socat()->string(),
                           "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                           "TCP:127.0.0.1:9"});
    NetworkPortChecker checker;
    ASSERT_TRUE(BrevantTest::waitUntil([&] { return checker.isListening("127.0.0.1", port); }));

    SocatManager manager(*SystemTools::socat(), std::make_shared<NetworkPortChecker>(),
                         std::make_shared<PosixSocatProcessLauncher>(),
                         std::make_shared<LsofListenerProbe>(*SystemTools::lsof()),
                         std::make_shared<PosixProcessTerminator>());
    EXPECT_EQ(manager.runtimeStatus("127.0.0.1", port),
              SocatRuntimeStatus::occupiedByUnknownProcess("socat", socat.pid()));
    try {
        manager.stopProcesses("127.0.0.1", port);
        ADD_FAILURE() << "another user's socat counted as stopped";
    } catch (const SocatManagerError& error) {
        EXPECT_EQ(error, SocatManagerError::noTrackedProcess());
    }
    auto config = ForwarderConfig::defaults();
    config.listenPort = port;
    try {
        manager.start(config, TargetEndpoint("127.0.0.1", 9));
        ADD_FAILURE() << "started over another user's socat";
    } catch (const SocatManagerError& error) {
        EXPECT_EQ(error, SocatManagerError::portOccupiedByUnknownProcess("127.0.0.1", port));
    }
    EXPECT_EQ(manager.trackedProcessIdentifier(), std::nullopt);
    EXPECT_TRUE(SystemTools::isProcessAlive(socat.pid()));
    EXPECT_TRUE(checker.isListening("127.0.0.1", port));
}

// As root, another user's socat connected to our forwarder: the stop goes through, signals
// our listener and the child it forked to serve that user, and nothing of the other user's.
TEST(PosixProcessTerminatorOwner, AnotherUsersClientNeitherBreaksTheStopNorKeepsOurChildAlive)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root sees other users' sockets";
    }
    if (!SystemTools::socat() || !SystemTools::lsof()) {
        GTEST_SKIP() << "needs socat and lsof";
    }
    BrevantTest::TcpEchoServer echo;
    const auto port = BrevantTest::LoopbackAddress::unusedPort();
    auto probe = std::make_shared<LsofListenerProbe>(*SystemTools::lsof());
    SocatManager manager(*SystemTools::socat(), std::make_shared<NetworkPortChecker>(),
                         std::make_shared<PosixSocatProcessLauncher>(), probe,
                         std::make_shared<PosixProcessTerminator>());
    auto config = ForwarderConfig::defaults();
    config.listenPort = port;
    const auto listener = manager.start(config, TargetEndpoint(echo.host(), echo.port()));
    // Asked of its own socket: a test connection would fork a child of its own, which the
    // search below could take for the other user's.
    ASSERT_TRUE(ChildListenerCheck::listensOn(listener, port));

    ProcessOfNobody client(
        {SystemTools::socat()->string(), "-u", "TCP:127.0.0.1:" + std::to_string(port), "OPEN:/dev/null"});
    std::int32_t child = 0;
    ASSERT_TRUE(BrevantTest::waitUntil([&] {
        for (const auto& process : probe->processes("127.0.0.1", port)) {
            if (process.processIdentifier != listener) {
                child = process.processIdentifier;
            }
        }
        return child != 0;
    })) << "the forwarder forked no child for the other user's connection";

    const auto stopped = manager.stopProcesses("127.0.0.1", port);
    EXPECT_EQ(stopped, (std::vector<std::int32_t>{std::min(listener, child), std::max(listener, child)}));
    EXPECT_TRUE(BrevantTest::waitUntil([&] {
        return !SystemTools::isProcessAlive(listener) && !SystemTools::isProcessAlive(child);
    })) << "our forwarder outlived the stop";
}

} // namespace
