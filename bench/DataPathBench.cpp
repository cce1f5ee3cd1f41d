// Bulk throughput and small-request round trips on loopback: straight to the target, through
// a hand-run socat with the bare two addresses (socat's default transfer buffer), and through
// the forwarder Quorel started with its larger buffer. Bulk is held against direct; round
// trips must not get slower than the hand-run socat's for the larger buffer.

#include "bench/support/BenchOptions.h"
#include "bench/support/BenchTarget.h"
#include "bench/support/ControllerRig.h"
#include "bench/support/HandRunSocat.h"
#include "bench/support/PortWaiter.h"
#include "bench/support/ResultRow.h"
#include "bench/support/Samples.h"

#include "support/LoopbackAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace BrevantBench;
using Clock = std::chrono::steady_clock;

namespace {

const std::string loopback = "127.0.0.1";

// A blocking TCP client connection that owns its descriptor. Its transfers either complete in full
// or throw, so the measuring code never has to deal with partial counts.
class Connection {
public:
    explicit Connection(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, loopback.c_str(), &address.sin_addr);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("connect to " + std::to_string(port) + " failed");
        }
        // Without this, Nagle's algorithm could hold back a small write while an earlier one is
        // unacknowledged, and the timings would show that delay instead of the path's.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~Connection() { ::close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void sendAll(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            // send may accept only part of the data, so the pointer and the remaining size advance
            // by what it took. MSG_NOSIGNAL turns a closed peer into an error return, and so into
            // the exception below, instead of a SIGPIPE that ends the process.
            const ssize_t count = ::send(fd_, bytes, size, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                throw std::runtime_error("send failed");
            }
            bytes += count;
            size -= static_cast<std::size_t>(count);
        }
    }
    void receiveAll(void* into, std::size_t size)
    {
        auto* bytes = static_cast<char*>(into);
        while (size > 0) {
            const ssize_t count = ::recv(fd_, bytes, size, 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the peer closed the connection before all the expected bytes came, which
            // is as fatal here as an error.
            if (count <= 0) {
                throw std::runtime_error("receive failed");
            }
            bytes += count;
            size -= static_cast<std::size_t>(count);
        }
    }

private:
    int fd_ = -1;
};

// MiB per second for one bulk transfer, acknowledged by the target once all has arrived.
double bulkMiBPerSecond(std::uint16_t port, std::uint64_t bytes)
{
    // Connected before the clock starts, so the figure leaves out connection setup.
    Connection connection(port);
    std::vector<char> chunk(1 << 16, 'x');
    const auto begin = Clock::now();
    const char mode = 'B';
    connection.sendAll(&mode, 1);
    // The length goes out as the eight raw bytes of the integer, in this machine's byte order.
    connection.sendAll(&bytes, sizeof bytes);
    for (std::uint64_t left = bytes; left > 0;) {
        // The last chunk may be shorter, so that exactly the announced number of bytes is sent.
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        connection.sendAll(chunk.data(), size);
        left -= size;
    }
    char done = 0;
    // Sending returns once the data is in socket buffers; waiting for the answer makes the time
    // cover its arrival too.
    connection.receiveAll(&done, 1);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    // For example, 268,435,456 bytes in 0.5 s are 256 MiB / 0.5 = 512 MiB/s.
    return static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds;
}

// Microseconds per 64-byte request and its echo, one connection.
void pingPong(std::uint16_t port, int count, Samples& into)
{
    Connection connection(port);
    const char mode = 'P';
    connection.sendAll(&mode, 1);
    char request[64] = {};
    char answer[64];
    // One request is under way at a time, so each sample is a full round trip without queueing
    // behind others. The mode byte went out before the first clock reading.
    for (int i = 0; i < count; ++i) {
        const auto begin = Clock::now();
        connection.sendAll(request, sizeof request);
        connection.receiveAll(answer, sizeof answer);
        into.add(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
}

// One route to the target with the samples gathered on it over all turns.
struct Path {
    std::string name;
    std::uint16_t port;
    Samples throughput;
    Samples roundTrip;
};

} // namespace

int main(int argc, char** argv)
{
    const auto options = BenchOptions::parse(argc, argv);
    const int rounds = options.rounds(5, 3);
    // 256 shifted left by 20 bits is 268,435,456 bytes, or 256 MiB.
    const std::uint64_t bulkBytes = std::uint64_t{256} << 20;
    const int requests = 2000;

    // The target comes first because both forwarders need its port, and the rig's discovery has to
    // point at it before the controller starts.
    BenchTarget target;
    const auto handPort = BrevantTest::LoopbackAddress::unusedPort();
    HandRunSocat hand(HandRunSocat::forwarderArguments(handPort, loopback, target.port()));
    ControllerRig rig;
    rig.discovery().redirectTo(loopback, target.port());
    const auto snapshot = rig.controller().start();
    // A running status alone is not enough: both listening ports must accept connections before
    // anything is measured, or the first connect could fail.
    if (snapshot.status != BrevantCore::ServiceStatus::running ||
        !PortWaiter::waitUntilAccepting(loopback, handPort, std::chrono::seconds(5)) ||
        !PortWaiter::waitUntilAccepting(loopback, rig.listenPort(), std::chrono::seconds(5))) {
        std::fprintf(stderr, "the forwarders did not come up\n");
        return 1;
    }

    // The order is relied on below: index 0 is the baseline for direct, 1 the hand-run socat and 2
    // the forwarder under test.
    std::vector<Path> paths{{"direct", target.port(), {}, {}},
                            {"hand-run socat", handPort, {}, {}},
                            {"Quorel's forwarder", rig.listenPort(), {}, {}}};
    Samples warmUp;
    for (auto& path : paths) {
        // Warm-up with 32 MiB and 100 round trips per path; neither result enters the report.
        bulkMiBPerSecond(path.port, bulkBytes / 8);
        pingPong(path.port, 100, warmUp);
    }
    // Paths alternate inside each round, and the order turns from round to round, so that
    // drifting machine load and the position in a round hit all of them alike.
    const int turns = rounds * 3;
    for (int turn = 0; turn < turns; ++turn) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // The starting path shifts by one each turn: turn 0 runs 0, 1, 2 and turn 1 runs 1, 2,
            // 0.
            auto& path = paths[(i + static_cast<std::size_t>(turn)) % paths.size()];
            // Bulk runs on every third turn, which gives each path exactly as many transfers as
            // there are rounds.
            if (turn % 3 == 0) {
                path.throughput.add(bulkMiBPerSecond(path.port, bulkBytes));
            }
            // Integer division spreads the requests over the turns: with 5 rounds there are 15
            // turns of 133 requests, 1,995 in all rather than 2,000. The note in the row therefore
            // prints the actual count.
            pingPong(path.port, requests / turns, path.roundTrip);
        }
    }

    const std::string section = "4 data path";
    const auto& hands = paths[1];
    for (const auto& path : paths) {
        auto bulk =
            ResultRow::fromSamples(section, path.name + ": 256 MiB bulk", "MiB/s", path.throughput, false);
        auto trip =
            ResultRow::fromSamples(section, path.name + ": 64 B round trip", "us", path.roundTrip, false);
        trip.p90 = path.roundTrip.percentile(99);
        trip.note = "p90 column holds p99; " + std::to_string(path.roundTrip.size()) + " requests";
        bulk.note = std::to_string(path.throughput.size()) + " transfers";
        // Rows are told apart by address, which works only because the loop variable is a
        // reference into paths; a copy would match neither branch.
        if (&path == &paths[2]) {
            bulk.ratio = path.throughput.median() / paths[0].throughput.median();
            trip.ratio = path.roundTrip.median() / hands.roundTrip.median();
            bulk.goal = "ratio to direct >= 0.8";
            // Not slower than the hand-run socat, read with a 5 % allowance for placement noise.
            trip.goal = "ratio to hand-run socat <= 1.05";
            // The goals point in opposite directions: 900 against 1,000 MiB/s gives 0.9 and
            // passes, while 22 against 20 us gives 1.1 and does not.
            bulk.met = *bulk.ratio >= 0.8 ? "yes" : "no";
            trip.met = *trip.ratio <= 1.05 ? "yes" : "no";
            // The first four characters cut the number rather than round it: 0.978 becomes "0.97".
            bulk.note += "; ratio to direct; " +
                         std::to_string(path.throughput.median() / hands.throughput.median()).substr(0, 4) +
                         " of hand-run socat";
        } else if (&path == &paths[1]) {
            // The hand-run socat gets ratios for orientation but no goal, and the direct row gets
            // neither, being the baseline.
            bulk.ratio = path.throughput.median() / paths[0].throughput.median();
            trip.ratio = path.roundTrip.median() / paths[0].roundTrip.median();
            bulk.note += "; ratio to direct";
            trip.note += "; ratio to direct";
        }
        bulk.print();
        trip.print();
    }
    return 0;
}
