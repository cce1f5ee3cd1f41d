/*
 * Exercises the process wrapper, the launcher and the terminator against real children. The
 * fixture starts socat on an unused loopback port with an in-process echo server as target, and
 * launch() returns once the port accepts connections. The tests then look at the child from
 * outside, through /proc, signals and waitpid(), to see which descriptors it holds, who reaps it
 * and what a stop does to it. Tests that need another user fork a child that changes its ids first
 * and hands its result back as an exit status.
 */
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcess.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "support/LoopbackAddress.h"
#include "support/SystemTools.h"
#include "support/TcpClient.h"
#include "support/TcpEchoServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

using namespace BrevantCore;
using namespace BrevantTest;

namespace {

// A real socat forwarding from an unused loopback port to an echo server of the test.
class LaunchedForwarder : public testing::Test {
protected:
    void SetUp() override
    {
        const auto path = SystemTools::socat();
        if (!path) {
            GTEST_SKIP() << "socat is not installed";
        }
        socat = *path;
    }
    void TearDown() override
    {
        // Null when SetUp skipped the test, when launch() never got that far, or when the test
        // dropped the wrapper itself.
        if (process) {
            process->terminate();
            waitUntil([&] { return !process->isRunning(); });
        }
    }
    void launch()
    {
        listenPort = LoopbackAddress::unusedPort();
        const SocatCommand command(socat, "127.0.0.1", listenPort, TargetEndpoint(echo.host(), echo.port()));
        process = PosixSocatProcessLauncher().launch(command);
        ASSERT_TRUE(waitUntil([&] { return NetworkPortChecker().isListening("127.0.0.1", listenPort); }))
            << "socat never listened";
    }

    std::filesystem::path socat;
    TcpEchoServer echo;
    std::uint16_t listenPort = 0;
    std::shared_ptr<SocatProcess> process;
};

TEST_F(LaunchedForwarder, ForwardsBytesToTheTarget)
{
    launch();
    TcpClient client("127.0.0.1", listenPort);
    client.send("iSCSI login");
    // The text is 11 bytes long: 5 for the first word, a space, and 5 for the second.
    EXPECT_EQ(client.receive(11), "iSCSI login");
    EXPECT_TRUE(process->isRunning());
}

TEST_F(LaunchedForwarder, ChildGetsNoOtherDescriptorOfTheApplication)
{
    TempDir folder;
    const auto marker = folder / "held-open";
    std::ofstream(marker) << "x";
    // Deliberately without O_CLOEXEC, like descriptors that libraries leave open.
    const int heldOpen = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(heldOpen, 0);
    launch();
    // This folder holds one symbolic link per open descriptor, and for a regular file the link's
    // target is its path. That is how the marker would show up.
    const auto fdFolder =
        std::filesystem::path("/proc") / std::to_string(process->processIdentifier()) / "fd";
    std::vector<int> standard;
    for (const auto& entry : std::filesystem::directory_iterator(fdFolder)) {
        std::error_code error;
        // A descriptor can be closed between the listing and this read. The error overload then
        // returns an empty path, which does not match the marker, instead of throwing.
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        EXPECT_NE(target, marker) << "inherited as fd " << entry.path().filename();
        const int fd = std::stoi(entry.path().filename());
        if (fd <= 2) {
            // Descriptors above 2 are checked against the marker only, as socat opens some of its
            // own, such as the listening socket.
            standard.push_back(fd);
        }
    }
    ::close(heldOpen);
    // Directory entries come in no fixed order.
    std::sort(standard.begin(), standard.end());
    EXPECT_EQ(standard, (std::vector<int>{0, 1, 2}));
}

TEST_F(LaunchedForwarder, TerminatedChildIsReapedAndKeepsItsIdentifier)
{
    launch();
    const pid_t pid = process->processIdentifier();
    process->terminate();
    ASSERT_TRUE(waitUntil([&] { return !process->isRunning(); }));
    EXPECT_EQ(process->processIdentifier(), pid);
    // Already reaped by the wrapper: no zombie is left for anyone to collect.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    process->terminate(); // a reaped child is left alone
    process.reset();
}

TEST_F(LaunchedForwarder, AStoppedChildIsSeenAndEndsOnTerminate)
{
    launch();
    const pid_t pid = process->processIdentifier();
    EXPECT_FALSE(process->isSuspended());
    ::kill(pid, SIGSTOP);
    // The stop takes effect some time after kill() returns, so the state is polled.
    ASSERT_TRUE(waitUntil([&] { return process->isSuspended(); }));
    // A stopped child has not ended and still counts as running.
    EXPECT_TRUE(process->isRunning());
    // SIGTERM alone would stay pending until someone continued it.
    process->terminate();
    EXPECT_TRUE(process->waitForExit(std::chrono::seconds(5)));
    EXPECT_FALSE(process->isSuspended());
}

// A child that ignores SIGTERM: the wait gives up at its bound, and SIGKILL ends it.
TEST(PosixSocatProcess, AChildIgnoringTerminateIsKilled)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGTERM, SIG_IGN);
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The wrapper takes over a child that this test forked itself, so no launcher or socat is
    // needed.
    PosixSocatProcess process(pid);
    // The ignored disposition survives exec; wait until the child runs sleep.
    ASSERT_TRUE(waitUntil([&] {
        // Until exec the child carries the test program's name. Reading "sleep" therefore proves
        // that the signal() call before exec is done; a SIGTERM sent earlier could still end the
        // child.
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        return std::getline(comm, name) && name == "sleep";
    }));
    process.terminate();
    EXPECT_FALSE(process.waitForExit(std::chrono::milliseconds(300)));
    EXPECT_TRUE(process.isRunning());
    process.kill();
    EXPECT_TRUE(process.waitForExit(std::chrono::seconds(5)));
    process.kill(); // a reaped child is left alone
}

TEST_F(LaunchedForwarder, DroppedWrapperStillReapsItsChild)
{
    launch();
    const pid_t pid = process->processIdentifier();
    // This also empties the fixture's pointer, so TearDown does not stop the child and the test
    // has to signal it by pid.
    process.reset();
    ASSERT_TRUE(SystemTools::isProcessAlive(pid)) << "dropping the wrapper must not stop the forwarder";
    ::kill(pid, SIGTERM);
    // A zombie keeps its /proc entry, so only a reaped child makes the folder disappear.
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }))
        << "the exited forwarder stayed a zombie";
}

TEST_F(LaunchedForwarder, ReapsNoOtherChild)
{
    launch();
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::_exit(7);
    }
    // The child has ended but is not reaped yet: its status 7 stays in the kernel until the
    // waitpid() below.
    ASSERT_TRUE(waitUntil([&] { return !SystemTools::isProcessAlive(other); }));
    EXPECT_TRUE(process->isRunning());
    if (const auto lsof = SystemTools::lsof()) {
        // The result is not used. The call is here because a look-up that collected children at
        // large would take the status that the test reads next.
        LsofListenerProbe(*lsof).processes("127.0.0.1", listenPort);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other) << "another child's exit status was taken";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(PosixSocatProcessLauncher, LaunchFailureNamesThePath)
{
    TempDir folder;
    const auto notExecutable = folder / "socat";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    ::chmod(notExecutable.c_str(), 0644);
    const TargetEndpoint target("127.0.0.1", 3260);
    // The first path has no file behind it and gives ENOENT; the second exists without an execute
    // bit and gives EACCES.
    for (const auto& path : {folder / "missing" / "socat", notExecutable}) {
        try {
            PosixSocatProcessLauncher().launch(SocatCommand(path, "127.0.0.1", 18082, target));
            // root may execute a 0644 file only when some execute bit is set, so this holds as root too.
            ADD_FAILURE() << "launched " << path;
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
            EXPECT_TRUE(error.code().value() == ENOENT || error.code().value() == EACCES) << error.what();
        }
    }
    errno = 0;
    // With WNOHANG a running child would give 0 and a zombie its pid, so -1 with ECHILD means that
    // the process has no child at all. A child left over from an earlier test would fail this too.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a failed launch left a child behind";
    EXPECT_EQ(errno, ECHILD);
}

TEST(PosixProcessTerminator, VanishedProcessCountsAsTerminated)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    // Once reaped, the pid names no process, which is the state that terminate() has to accept
    // quietly.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_NO_THROW(PosixProcessTerminator().terminate(child));
}

// Runs `body` in a forked child as `uid` (when root) and returns its exit status.
template <typename Body> int exitStatusOfChildAs(uid_t uid, Body body)
{
    // The body's result travels as an exit status, which keeps only 8 bits. The errno values
    // expected here, EPERM (1) and EINVAL (22), fit, and 200, 201 and 202 are set apart for
    // failures of the helpers themselves.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        // The group is changed first, because after setuid() the process no longer has the right
        // to change it. If either call fails the body is not run, so it can't run as root by
        // accident.
        if (::geteuid() == 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(201);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 202 stands for a child that was ended by a signal and so has no exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 202;
}

int errnoOfTerminate(std::int32_t pid)
{
    try {
        PosixProcessTerminator().terminate(pid);
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    } catch (...) {
        // Turns every other exception into a number, so that none escapes into the forked copy of
        // the test program.
        return 200;
    }
}

TEST(PosixProcessTerminator, AnotherUsersProcessGivesEperm)
{
    if (::geteuid() != 0) {
        errno = 0;
        // Signal 0 delivers nothing and only checks permission. Process 1 is usable here only if
        // that check fails with EPERM.
        if (::kill(1, 0) == 0 || errno != EPERM) {
            GTEST_SKIP() << "no process of another user to try";
        }
        EXPECT_EQ(errnoOfTerminate(1), EPERM);
        return;
    }
    // As root: a process owned by nobody, signalled from a child running as yet another user.
    const pid_t victim = ::fork();
    ASSERT_GE(victim, 0);
    if (victim == 0) {
        // The parent need not wait for this change: until it happens the victim belongs to root,
        // which uid 65533 may not signal either.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    EXPECT_EQ(exitStatusOfChildAs(65533, [victim] { return errnoOfTerminate(victim); }), EPERM);
    EXPECT_TRUE(SystemTools::isProcessAlive(victim));
    ::kill(victim, SIGKILL);
    ::waitpid(victim, nullptr, 0);
}

TEST(PosixProcessTerminator, RefusesGroupAndBroadcastIdentifiers)
{
    // In a child with its own process group and, as root, no privileges: a faulty kill(0)
    // or kill(-1) could then only reach that child.
    EXPECT_EQ(exitStatusOfChildAs(65533, [] { return errnoOfTerminate(0); }), EINVAL);
    // Without root the child keeps the user's own id, and a real kill(-1) would reach all
    // processes of that user, so -1 is tried only as root.
    if (::geteuid() == 0) {
        EXPECT_EQ(exitStatusOfChildAs(65533, [] { return errnoOfTerminate(-1); }), EINVAL);
    }
}

} // namespace
