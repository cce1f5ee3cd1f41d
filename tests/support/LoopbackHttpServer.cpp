/*
 * Serves scripted HTTP answers on a loopback port, with one thread accepting and one more for each
 * connection. A connection thread reads a request up to its blank line, records it and picks the
 * reply under mutex_, then plays that reply without the lock held during socket waits. Those waits
 * poll the socket together with a stop pipe, so one byte in the pipe ends them all. The
 * descriptors shared by the threads are closed only after stop() has joined them.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace BrevantTest {

namespace {

constexpr std::size_t kMaxRequestBytes = 1 << 20;
// A client that keeps the connection open after a complete answer is not waited for longer.
constexpr int kLingerAfterAnswerMs = 2000;

[[noreturn]] void throwErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::raw(std::string bytes)
{
    return Reply{Kind::raw, std::move(bytes)};
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::redirectTo(const std::string& host, std::uint16_t port)
{
    const std::string authorityHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return raw("HTTP/1.1 302 Found\r\nLocation: http://" + authorityHost + ":" + std::to_string(port) +
               "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::silence(std::string head)
{
    return Reply{Kind::silence, std::move(head)};
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::endlessBody(std::string head)
{
    return Reply{Kind::endlessBody, std::move(head)};
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::close()
{
    return Reply{Kind::close, {}};
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::reset()
{
    return Reply{Kind::reset, {}};
}

LoopbackHttpServer::LoopbackHttpServer(Reply defaultReply) : defaultReply_(std::move(defaultReply))
{
    if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throwErrno("pipe2");
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        // close may overwrite errno, so the cause is kept for throwErrno. The destructor does not
        // run when a constructor throws, hence the closing by hand.
        const int saved = errno;
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
        errno = saved;
        throwErrno("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname below writes the chosen port back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 64) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int saved = errno;
        ::close(listenFd_);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
        errno = saved;
        throwErrno("listening on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last: the loop uses the socket and the pipe, and a throw after this point would
    // destroy a joinable thread, which terminates the program.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::setDefaultReply(Reply reply)
{
    const std::lock_guard lock(mutex_);
    defaultReply_ = std::move(reply);
}

void LoopbackHttpServer::redirectTo(const std::string& host, std::uint16_t port)
{
    setDefaultReply(Reply::redirectTo(host, port));
}

void LoopbackHttpServer::enqueueReply(Reply reply)
{
    const std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
}

std::size_t LoopbackHttpServer::requestCount() const
{
    const std::lock_guard lock(mutex_);
    return requests_.size();
}

std::vector<std::string> LoopbackHttpServer::requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The condition is also checked before the first wait, so requests already recorded count.
    return requestArrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::size_t LoopbackHttpServer::bodyBytesSent() const
{
    const std::lock_guard lock(mutex_);
    return bodyBytesSent_;
}

void LoopbackHttpServer::stop()
{
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        stopped_ = true;
    }
    // Never read, so every poll on the pipe sees it readable from now on.
    const char byte = 's';
    static_cast<void>(write(stopPipe_[1], &byte, 1));
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    // With the accept thread joined, no connection can be added any more. Swapping lists leaves
    // the elements where they are, so the references held by serve stay valid. The joins happen
    // without mutex_, because serve needs it to finish.
    std::list<Connection> remaining;
    {
        const std::lock_guard lock(mutex_);
        remaining.swap(connections_);
    }
    for (auto& connection : remaining) {
        connection.thread.join();
    }
}

bool LoopbackHttpServer::waitFor(int fd, short events, int timeoutMs) const
{
    pollfd fds[2] = {{fd, events, 0}, {stopPipe_[0], POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A stop outranks readiness: once the pipe has its byte the answer is false even if fd is
        // ready too. Errors and hang-ups on fd count as ready, so the caller's next recv or send
        // meets them.
        return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
}

bool LoopbackHttpServer::sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(fd, POLLOUT, -1)) {
            return false;
        }
        // send may take only a part: if 10000 of 16384 bytes go out, the next round offers 6384
        // from offset 10000. MSG_NOSIGNAL turns a vanished client into an error return instead of
        // a SIGPIPE that could end the test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void LoopbackHttpServer::acceptLoop()
{
    for (;;) {
        if (!waitFor(listenFd_, POLLIN, -1)) {
            return;
        }
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        const std::lock_guard lock(mutex_);
        // Threads of connections that have ended are joined here, so that a long-running
        // server does not collect them.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->finished) {
                // Joining under mutex_ cannot deadlock, since serve sets finished in its last
                // locked section.
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        // A list keeps its elements in place, so the reference given to the thread survives later
        // additions and removals.
        auto& connection = connections_.emplace_back();
        connection.thread = std::thread([this, fd, &connection] { serve(fd, connection); });
    }
}

// The caller must hold mutex_, as serve does; locking it again here would deadlock.
LoopbackHttpServer::Reply LoopbackHttpServer::nextReply()
{
    if (script_.empty()) {
        return defaultReply_;
    }
    Reply reply = std::move(script_.front());
    script_.pop_front();
    return reply;
}

void LoopbackHttpServer::serve(int fd, Connection& connection)
{
    std::string request;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    bool complete = false;
    // The limit is checked before each read, so a request can pass it by at most one buffer.
    // Without a blank line by then, it is neither recorded nor answered.
    while (!complete && request.size() <= kMaxRequestBytes) {
        if (!waitFor(fd, POLLIN, -1)) {
            break;
        }
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(n));
        // Searches all bytes so far, because the blank line may be split between two reads.
        headEnd = request.find("\r\n\r\n");
        complete = headEnd != std::string::npos;
    }

    if (complete) {
        // Drops body bytes that arrived along with the headers. For "GET / HTTP/1.1" and a blank
        // line, headEnd is 14 and 18 bytes stay.
        request.resize(headEnd + 4);
        Reply reply;
        {
            // One lock for both steps, so that scripted replies are handed out in the order of
            // requests_.
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
            reply = nextReply();
        }
        // Comes before the reply is sent, so a woken test may run while the client still waits for
        // its answer.
        requestArrived_.notify_all();

        switch (reply.kind) {
        case Reply::Kind::raw:
            if (sendAll(fd, reply.bytes)) {
                shutdown(fd, SHUT_WR);
                // Let the client read everything and close first; closing with its bytes
                // unread could turn into a reset that hides the answer.
                while (waitFor(fd, POLLIN, kLingerAfterAnswerMs) && recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
            }
            break;
        case Reply::Kind::silence:
            if (!sendAll(fd, reply.bytes)) {
                break;
            }
            for (;;) {
                if (!waitFor(fd, POLLIN, -1)) {
                    break;
                }
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    break;
                }
            }
            break;
        case Reply::Kind::endlessBody:
            if (sendAll(fd, reply.bytes)) {
                const std::string chunk(16 * 1024, 'x');
                // The client sets the pace, as sendAll waits while the socket's buffers are full.
                // The total counts whole chunks handed to the kernel, which the client may not
                // have read yet.
                while (sendAll(fd, chunk)) {
                    const std::lock_guard lock(mutex_);
                    bodyBytesSent_ += chunk.size();
                }
            }
            break;
        case Reply::Kind::close:
            break;
        case Reply::Kind::reset: {
            // Lingering switched on with a time of zero makes the close below send a reset instead
            // of an orderly end.
            const linger abort{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            break;
        }
        }
    }
    ::close(fd);
    const std::lock_guard lock(mutex_);
    connection.finished = true;
}

} // namespace BrevantTest
