/*
 * Runs the loopback servers in a forked child and steers them over two pipes. The child first
 * sends its three ports, which the constructor waits for, and then answers each one-byte command
 * with the same byte once the redirect is set. Closing the command pipe is the signal to end,
 * after which the destructor reaps the child.
 */
#include "bench/soak/ServerProcess.h"

#include "support/LoopbackHttpServer.h"
#include "support/TcpEchoServer.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace QuorelSoak {

namespace {

// A pipe may deliver fewer bytes than asked for, so this reads on until the size is reached. End
// of file or an error gives false.
bool readAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t count = ::read(fd, bytes, size);
        if (count <= 0) {
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

[[noreturn]] void serve(int control, int replies)
{
    BrevantTest::TcpEchoServer first;
    BrevantTest::TcpEchoServer second;
    BrevantTest::LoopbackHttpServer discovery;
    discovery.redirectTo(first.host(), first.port());
    // The order is what discoveryPort() and targetPort() index by: discovery, target 0, target 1.
    const std::uint16_t ports[3] = {discovery.port(), first.port(), second.port()};
    if (::write(replies, ports, sizeof ports) != static_cast<ssize_t>(sizeof ports)) {
        ::_exit(1);
    }
    char which = 0;
    while (::read(control, &which, 1) == 1) {
        const auto& target = which == 0 ? first : second;
        discovery.redirectTo(target.host(), target.port());
        if (::write(replies, &which, 1) != 1) {
            break;
        }
    }
    discovery.stop();
    first.stop();
    second.stop();
    ::_exit(0);
}

} // namespace

ServerProcess::ServerProcess()
{
    int down[2];
    int up[2];
    // Close-on-exec keeps the pipe ends out of programs started later; one holding the command end
    // would keep the child from seeing its end of file.
    if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create the server pipes");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot fork the server process");
    }
    if (pid_ == 0) {
        ::close(down[1]);
        ::close(up[0]);
        // Does not return: the child leaves through _exit and so runs none of the parent's
        // destructors or exit handlers.
        serve(down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    control_ = down[1];
    replies_ = up[0];
    if (!readAll(replies_, ports_, sizeof ports_)) {
        throw std::runtime_error("the server process did not come up");
    }
}

ServerProcess::~ServerProcess()
{
    ::close(control_);
    ::close(replies_);
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void ServerProcess::pointAt(int which)
{
    const char byte = static_cast<char>(which);
    char echo = 0;
    if (::write(control_, &byte, 1) != 1 || !readAll(replies_, &echo, 1) || echo != byte) {
        throw std::runtime_error("the server process stopped answering");
    }
}

} // namespace QuorelSoak
