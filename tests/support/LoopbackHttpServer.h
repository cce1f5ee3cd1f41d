#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace BrevantTest {

// A scripted HTTP server on 127.0.0.1 (an ephemeral port) for tests of code that talks
// HTTP. Each connection carries one request; the reply comes from a per-request script,
// else from the default reply. Replies can be changed from any thread while the server runs.
// It records every request it read in full and stops (joining all its threads) when
// destroyed.
class LoopbackHttpServer {
public:
    struct Reply {
        enum class Kind { raw, silence, endlessBody, close, reset };

        // These bytes exactly, then the connection is closed.
        static Reply raw(std::string bytes);
        // "302 Found" with "Location: http://<host>:<port>/".
        static Reply redirectTo(const std::string& host, std::uint16_t port);
        // Sends `head` (nothing by default) and then nothing more, holding the connection until
        // the client goes or the server stops.
        static Reply silence(std::string head = {});
        // The given status line and headers, then body bytes for as long as the client reads.
        static Reply endlessBody(std::string head);
        // Closes the connection without an answer.
        static Reply close();
        // Resets the connection (RST) without an answer.
        static Reply reset();

        Kind kind = Kind::raw;
        std::string bytes;
    };

    explicit LoopbackHttpServer(
        Reply defaultReply = Reply::raw("HTTP/1.1 404 Not Found\r\n"
                                        "Content-Length: 0\r\nConnection: close\r\n\r\n"));
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path = "/") const;

    void setDefaultReply(Reply reply);
    // Shorthand for setDefaultReply(Reply::redirectTo(host, port)).
    void redirectTo(const std::string& host, std::uint16_t port);
    // Used for the next request that has no earlier scripted reply; the default follows.
    void enqueueReply(Reply reply);

    std::size_t requestCount() const;
    // The requests read so far, each up to and including the blank line after its headers.
    std::vector<std::string> requests() const;
    // True once at least `count` requests were read; false when the wait ran out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Body bytes written by endlessBody replies so far.
    std::size_t bodyBytesSent() const;

    // Closes the listening socket and every connection; idempotent.
    void stop();

private:
    struct Connection {
        std::thread thread;
        bool finished = false;
    };

    void acceptLoop();
    void serve(int fd, Connection& connection);
    Reply nextReply();
    // True when fd is ready; false when the server stops first or timeoutMs (-1: none) passes.
    bool waitFor(int fd, short events, int timeoutMs) const;
    bool sendAll(int fd, const std::string& bytes);

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable requestArrived_;
    Reply defaultReply_;
    std::deque<Reply> script_;
    std::vector<std::string> requests_;
    std::size_t bodyBytesSent_ = 0;
    std::list<Connection> connections_;
    bool stopped_ = false;
    std::thread acceptThread_;
};

} // namespace BrevantTest
