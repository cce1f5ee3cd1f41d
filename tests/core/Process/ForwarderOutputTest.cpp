/*
 * Checks the path of a forwarder's error output from the child process to the log, and when a
 * launch counts as done. The limiter is tested alone with times passed in; the launch tests run
 * real child processes through PosixSocatProcessLauncher. Their messages arrive on a reading
 * thread in a locked MessageLog, so tests that look at output after the launch poll with waitUntil
 * before comparing. CapturedStandardError shows meanwhile that nothing leaks to the application's
 * own standard error. Launches that fail are judged by the SocatManagerError they throw.
 */
#include "BrevantCore/Process/ChildListenerCheck.h"
#include "BrevantCore/Process/ForwarderMessageLimiter.h"
#include "BrevantCore/Process/PosixSocatProcess.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/SocatCommand.h"
#include "BrevantCore/Process/SocatManagerError.h"
#include "support/FileText.h"
#include "support/LoopbackAddress.h"
#include "support/SystemTools.h"
#include "support/TcpClient.h"
#include "support/TcpEchoServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

// What the forwarder says on its standard error, and how a launch waits for it to listen.

using namespace BrevantCore;
using namespace BrevantTest;
using Messages = std::vector<std::string>;

namespace {

TEST(ForwarderMessageLimiter, PassesABurstThenCountsWhatItLeavesOut)
{
    using Clock = ForwarderMessageLimiter::Clock;
    const Clock::time_point t0{};
    struct Step {
        const char* line;
        Clock::duration at;
        Messages expected;
    };
    // Two lines may pass in each window of ten seconds. Lines a and b use them up, c and d are
    // only counted, and e at second 10 opens a new window with the note for those 2. Then e and f
    // pass, and g is left out.
    ForwarderMessageLimiter limiter(2, std::chrono::seconds(10));
    const std::vector<Step> steps = {
        {"a", std::chrono::seconds(0), {"socat: a"}},
        {"b", std::chrono::seconds(1), {"socat: b"}},
        {"c", std::chrono::seconds(2), {}},
        {"d", std::chrono::seconds(9), {}},
        // A new window: the note on what was left out comes first.
        {"e", std::chrono::seconds(10), {"socat: 2 more lines left out of the log", "socat: e"}},
        {"f", std::chrono::seconds(11), {"socat: f"}},
        {"g", std::chrono::seconds(12), {}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(limiter.admit(step.line, t0 + step.at), step.expected) << step.line;
    }
    // Flushing reports the one line still owed, g, in the singular, and resets the count, so a
    // second flush has nothing to say.
    EXPECT_EQ(limiter.flush(), (Messages{"socat: 1 more line left out of the log"}));
    EXPECT_EQ(limiter.flush(), Messages{});
}

// Collects the messages a launched forwarder sends to the log, from its reading thread.
struct MessageLog {
    void add(const std::string& message)
    {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    }
    // Returns a copy made under the lock, so a test can walk through it while the reading thread
    // goes on adding.
    Messages all()
    {
        std::lock_guard lock(mutex);
        return messages;
    }
    // The sink holds a bare this, so the log must outlive whatever may still call it. As a fixture
    // member it is destroyed after the locals of the test body.
    ForwarderErrorOutput::Sink sink()
    {
        return [this](const std::string& message) { add(message); };
    }
    std::mutex mutex;
    Messages messages;
};

// Points the application's own standard error at a file for the scope, to show what
// reaches it.
class CapturedStandardError {
public:
    CapturedStandardError() : saved_(::dup(STDERR_FILENO))
    {
        // O_CLOEXEC applies to this descriptor only; the copy that dup2 puts in place of standard
        // error stays open across exec, so a child that inherits it would write into the file too.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStandardError() { restore(); }
    std::string restore()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            // Marks the descriptor as given back, so the destructor may run after an explicit
            // restore without closing it twice.
            saved_ = -1;
        }
        return readFile(file_);
    }

private:
    // Must be declared before file_, whose initializer uses it, and so it also outlives the read
    // in the destructor.
    TempDir folder_;
    std::filesystem::path file_ = folder_ / "stderr";
    int saved_;
};

class ForwarderLaunch : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, which lets command() dereference the
        // optional without a check.
        if (!SystemTools::socat()) {
            GTEST_SKIP() << "socat is not installed";
        }
    }
    SocatCommand command(const std::string& listenHost, std::uint16_t port, const TargetEndpoint& target)
    {
        return SocatCommand(*SystemTools::socat(), listenHost, port, target);
    }
    MessageLog log;
};

TEST_F(ForwarderLaunch, AnEarlyExitIsAFailedLaunchInSocatsOwnWords)
{
    CapturedStandardError ourError;
    PosixSocatProcessLauncher launcher(log.sink());
    try {
        launcher.launch(command("192.0.2.1", LoopbackAddress::unusedPort(), TargetEndpoint("127.0.0.1", 9)));
        ADD_FAILURE() << "a forwarder that cannot bind was launched";
    } catch (const SocatManagerError& error) {
        ASSERT_EQ(error.kind(), SocatManagerError::Case::processExitedAtStart) << error.description();
        EXPECT_EQ(error.exit(), "status 1");
        EXPECT_NE(error.message().find("] E bind("), std::string::npos) << error.message();
        EXPECT_NE(error.message().find("Cannot assign requested address"), std::string::npos)
            << error.message();
        EXPECT_EQ(log.all(), (Messages{"socat: " + error.message()}));
    }
    EXPECT_EQ(ourError.restore(), "") << "socat wrote to the application's standard error";
}

// What socat repeats of names and peers may hold any byte: each of its lines is one log
// line with every control character made visible, and an early exit says so too.
TEST_F(ForwarderLaunch, ControlCharactersInItsLinesAreMadeVisible)
{
    TempDir folder;
    const auto program = folder / "socat";
    {
        // The inner block closes the script before it is launched: its text is flushed, and Linux
        // refuses to execute a file still open for writing.
        std::ofstream script(program);
        script << "#!/bin/sh\n"
                  "printf '2031/01/01 00:00:00 socat[1] E bad\\033[31m\\r\\007x\\n[2031-01-01 00:00:00] "
                  "forged\\r\\n' >&2\n"
                  "exit 1\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    PosixSocatProcessLauncher launcher(log.sink());
    // The escape, carriage return and bell bytes become visible text. The carriage return that
    // ends the second line is dropped instead, so that line is expected as plain "forged".
    const std::string line = "2031/01/01 00:00:00 socat[1] E bad\\u{1B}[31m\\r\\u{7}x";
    try {
        launcher.launch(SocatCommand(program, "127.0.0.1", LoopbackAddress::unusedPort(),
                                     TargetEndpoint("127.0.0.1", 9)));
        ADD_FAILURE() << "a forwarder that exited at once was launched";
    } catch (const SocatManagerError& error) {
        ASSERT_EQ(error.kind(), SocatManagerError::Case::processExitedAtStart) << error.description();
        EXPECT_EQ(error.message(), line);
    }
    // The error carries only the first line; the second reaches the log through the reading
    // thread, so wait for both.
    EXPECT_TRUE(waitUntil([&] { return log.all().size() == 2; }));
    EXPECT_EQ(log.all(), (Messages{"socat: " + line, "socat: [2031-01-01 00:00:00] forged"}));
}

TEST_F(ForwarderLaunch, ReturnsOnceTheChildListensWithoutTouchingTheTarget)
{
    TcpEchoServer target;
    const auto port = LoopbackAddress::unusedPort();
    PosixSocatProcessLauncher launcher(log.sink());
    const auto process =
        launcher.launch(command("127.0.0.1", port, TargetEndpoint(target.host(), target.port())));

    EXPECT_TRUE(ChildListenerCheck::listensOn(process->processIdentifier(), port));
    EXPECT_FALSE(ChildListenerCheck::listensOn(process->processIdentifier(), LoopbackAddress::unusedPort()));
    // The echo server counts what it accepts, so a launch that tested the port by connecting
    // through the forwarder would show up here.
    EXPECT_EQ(target.connectionCount(), 0) << "waiting for the listener connected to the target";
    process->terminate();
    EXPECT_TRUE(waitUntil([&] { return !process->isRunning(); }));
    EXPECT_FALSE(ChildListenerCheck::listensOn(process->processIdentifier(), port));
}

// Every connection to a refused target makes socat write an error line. Its output is read
// all the time, so the forwarder keeps serving, and the log gets a bounded share of it.
TEST_F(ForwarderLaunch, AFloodOfErrorsIsDrainedAndLimited)
{
    const auto refused = LoopbackAddress::unusedPort();
    const auto port = LoopbackAddress::unusedPort();
    CapturedStandardError ourError;
    PosixSocatProcessLauncher launcher(log.sink());
    const auto process = launcher.launch(command("127.0.0.1", port, TargetEndpoint("127.0.0.1", refused)));
    // One error line per connection gives three times the burst, so a third passes and the rest
    // has to be summed up in the note.
    const std::size_t connections = 3 * ForwarderMessageLimiter::defaultBurst;
    for (std::size_t i = 0; i < connections; ++i) {
        TcpClient client("127.0.0.1", port);
        // Waiting for the close makes the connections run one after another, each ended before the
        // next begins.
        EXPECT_TRUE(client.waitForClose());
    }
    process->terminate();
    ASSERT_TRUE(waitUntil([&] { return !process->isRunning(); }));
    // The rest of the output arrives once the last connection child has gone.
    const auto pid = process->processIdentifier();
    // The note has to be the last message, since only then has the output been read to its end.
    ASSERT_TRUE(waitUntil([&] {
        const auto messages = log.all();
        return !messages.empty() && messages.back().find("left out of the log") != std::string::npos;
    })) << "no note on the lines left out; pid "
        << pid;

    const auto messages = log.all();
    // The full burst plus one note. This holds while all the connections fall into one limiter
    // window; a second window would let more lines through.
    EXPECT_EQ(messages.size(), ForwarderMessageLimiter::defaultBurst + 1);
    // Leaves out the closing note. Adding 1 to i, rather than taking 1 from the unsigned size,
    // stays correct for an empty list.
    for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
        EXPECT_NE(messages[i].find("Connection refused"), std::string::npos) << messages[i];
    }
    EXPECT_EQ(ourError.restore(), "");
}

} // namespace
