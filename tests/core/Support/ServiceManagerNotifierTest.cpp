/*
 * Plays both ends of the service manager's notification protocol: a real Unix datagram socket
 * receives what the notifier sends, and the environment variables that announce the protocol are
 * set and taken back within the test process. The socket must be bound before the notifier sends,
 * because a datagram to an address nobody holds is not kept for later. The environment tests
 * change state shared by the whole process, so each checks that the variables are gone afterwards.
 */
#include "BrevantCore/Support/ServiceManagerNotifier.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using BrevantCore::ServiceManagerNotifier;

// The service manager's end: a datagram socket bound at a path or an abstract name.
class ManagerSocket {
public:
    // The address must not be empty and must fit into sun_path, as it is copied there without its
    // terminator.
    explicit ManagerSocket(const std::string& address)
    {
        descriptor_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        address.copy(name.sun_path, address.size());
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        // In an abstract name the leading "@" stands for a zero byte and each byte within the
        // length counts, so no terminator is included. A path does include one: "@ab" adds 3 to
        // the offset of sun_path, "/ab" adds 4.
        if (address.front() == '@') {
            name.sun_path[0] = '\0';
        } else {
            ++length;
        }
        EXPECT_EQ(::bind(descriptor_, reinterpret_cast<sockaddr*>(&name), length), 0) << address;
        // Without this limit of five seconds a message that never came would block recv() for
        // good; with it, receive() gives "<nothing>" and the comparison fails.
        timeval wait{5, 0};
        ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~ManagerSocket() { ::close(descriptor_); }
    std::string receive()
    {
        char buffer[4096];
        const ssize_t got = ::recv(descriptor_, buffer, sizeof buffer, 0);
        return got < 0 ? std::string("<nothing>") : std::string(buffer, static_cast<std::size_t>(got));
    }

private:
    int descriptor_ = -1;
};

TEST(ServiceManagerNotifier, SendsEachMessageAsOneDatagramToAPathOrAnAbstractName)
{
    BrevantTest::TempDir dir;
    const std::string path = (dir / "notify").string();
    // Abstract names are not tied to the temporary folder, so the pid keeps test processes running
    // side by side apart.
    const std::string abstract = "@quorel-test-" + std::to_string(::getpid());
    for (const std::string& address : {path, abstract}) {
        ManagerSocket manager(address);
        ServiceManagerNotifier notifier(address);
        EXPECT_TRUE(notifier.send("READY=1\nSTATUS=Stopped"));
        EXPECT_TRUE(notifier.send("WATCHDOG=1"));
        // Both messages are already queued in the socket. Datagrams keep their borders, so each
        // receive must give one whole message, in the order sent.
        EXPECT_EQ(manager.receive(), "READY=1\nSTATUS=Stopped") << address;
        EXPECT_EQ(manager.receive(), "WATCHDOG=1") << address;
    }
}

TEST(ServiceManagerNotifier, AnAddressItCannotUseOrAManagerThatHasGoneSendsNothing)
{
    BrevantTest::TempDir dir;
    // In turn: empty, not absolute, an abstract name without a name, longer than sun_path can
    // hold, and a well-formed path where no socket exists. Each must give false, not an exception.
    for (const std::string& address : {std::string(), std::string("relative/notify"), std::string("@"),
                                       std::string(200, '/'), (dir / "nobody-listens").string()}) {
        ServiceManagerNotifier notifier(address);
        EXPECT_FALSE(notifier.send("READY=1")) << address;
    }
}

TEST(ServiceManagerNotifier, TheVariablesAreTakenOutOfTheEnvironmentSoChildrenNeverSpeakForUs)
{
    ::setenv("NOTIFY_SOCKET", "/run/user/1000/systemd/notify", 1);
    EXPECT_EQ(ServiceManagerNotifier::takeSocketAddressFromEnvironment(), "/run/user/1000/systemd/notify");
    EXPECT_EQ(std::getenv("NOTIFY_SOCKET"), nullptr);
    // The first call removed the variable, so a second finds nothing.
    EXPECT_FALSE(ServiceManagerNotifier::takeSocketAddressFromEnvironment());

    struct Case {
        const char* interval;
        std::string pid;
        std::optional<long long> expected;
    };
    const std::string self = std::to_string(::getpid());
    // The interval counts when the pid is absent or our own. A pid of another process, zero, a
    // negative number or trailing letters as in "12abc" give no interval.
    for (const Case& c : {Case{"30000000", "", 30000000}, Case{"30000000", self, 30000000},
                          Case{"30000000", "1", std::nullopt}, Case{"0", "", std::nullopt},
                          Case{"-5", "", std::nullopt}, Case{"12abc", "", std::nullopt}}) {
        ::setenv("WATCHDOG_USEC", c.interval, 1);
        // An empty pid in a row means the variable is not set at all, which differs from setting
        // it to an empty string.
        if (c.pid.empty()) {
            ::unsetenv("WATCHDOG_PID");
        } else {
            ::setenv("WATCHDOG_PID", c.pid.c_str(), 1);
        }
        EXPECT_EQ(ServiceManagerNotifier::takeWatchdogIntervalFromEnvironment(), c.expected)
            << c.interval << " pid " << c.pid;
        // Both variables must go even when the value was refused, or a child process would inherit
        // them.
        EXPECT_EQ(std::getenv("WATCHDOG_USEC"), nullptr);
        EXPECT_EQ(std::getenv("WATCHDOG_PID"), nullptr);
    }
    EXPECT_FALSE(ServiceManagerNotifier::takeWatchdogIntervalFromEnvironment());
}

} // namespace
