/*
 * Asks a running instance one question over a Unix stream socket, blocking the caller until there
 * is a reply, a failure or no time left. Checks run from cheap to costly: path length, file type
 * and owner, then, once connected, the peer's uid and pid; the request is written after all of
 * them. Bytes are then gathered up to the first line feed and given to
 * ControlProtocol::decodeReply. A Result carries either a reply or a failure with its detail text.
 */
#include "BrevantApp/Control/ControlClient.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BrevantApp {

namespace {

using Clock = std::chrono::steady_clock;

ControlClient::Result failed(ControlClient::Failure failure, QString detail)
{
    return ControlClient::Result{std::nullopt, failure, std::move(detail)};
}

// Reads errno, so it must run before another system call can change it. In the returns below it is
// evaluated before the Descriptor's destructor calls close.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The cast drops fractions, so 0.9 ms left gives 0. A deadline in the past gives 0 as well, since
// poll would take a negative timeout as a wait without end.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same number twice, and the second close could hit a descriptor opened
    // in between.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Waits for the descriptor to become readable; false at the deadline.
bool waitReadable(int fd, Clock::time_point deadline)
{
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        // The time left is worked out anew on each pass, so signals that interrupt poll don't
        // lengthen the wait.
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        // A hang-up or a socket error also counts as ready; the recv that follows finds out which
        // it is.
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

ControlClient::Result ControlClient::send(const QString& socketPath, const ControlProtocol::Request& request,
                                          std::chrono::milliseconds timeout, bool waitForClose,
                                          std::optional<qint64> expectedPeer)
{
    const auto deadline = Clock::now() + timeout;
    const QByteArray native = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps one byte for the terminating zero, which the zeroed address already holds.
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof(address.sun_path)) {
        return failed(Failure::notRunning, QStringLiteral("no socket path"));
    }
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));

    struct stat file {};
    // lstat doesn't follow links, so a symbolic link at the path counts as no socket even if it
    // points to one.
    if (::lstat(native.constData(), &file) != 0 || !S_ISSOCK(file.st_mode)) {
        return failed(Failure::notRunning, socketPath);
    }
    if (file.st_uid != ::geteuid()) {
        return failed(Failure::refused,
                      QStringLiteral("%1 belongs to user %2").arg(socketPath).arg(file.st_uid));
    }

    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return failed(Failure::noAnswer, lastError());
    }
    // A full backlog makes connect wait; it waits no longer than the deadline.
    const int left = std::max(millisecondsLeft(deadline), 1);
    // The minimum of 1 ms matters because a zero timeval would mean no limit at all. With 29999 ms
    // left this is 29 s and 999000 µs.
    const timeval limit{left / 1000, (left % 1000) * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Refused means a socket file without a listener; ENOENT means the file went away after
        // the lstat above.
        if (errno == ECONNREFUSED || errno == ENOENT) {
            return failed(Failure::notRunning, lastError());
        }
        return failed(Failure::noAnswer, lastError());
    }
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The file may have been replaced since lstat, so the connection itself is asked who is at the
    // other end.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        credentials.uid != ::geteuid()) {
        return failed(
            Failure::refused,
            QStringLiteral("the listener on %1 belongs to user %2").arg(socketPath).arg(credentials.uid));
    }
    if (expectedPeer && credentials.pid != *expectedPeer) {
        return failed(Failure::refused,
                      QStringLiteral("the listener on %1 is process %2, not Quorel (process %3)")
                          .arg(socketPath)
                          .arg(credentials.pid)
                          .arg(*expectedPeer));
    }

    const QByteArray message = ControlProtocol::encodeRequest(request);
    // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that would
    // end the process.
    if (::send(socket.get(), message.constData(), std::size_t(message.size()), MSG_NOSIGNAL) !=
        message.size()) {
        return failed(Failure::noAnswer, lastError());
    }

    QByteArray received;
    qsizetype lineEnd = -1;
    bool closed = false;
    while (lineEnd < 0 || (waitForClose && !closed)) {
        if (!waitReadable(socket.get(), deadline)) {
            if (lineEnd >= 0) {
                break; // the reply came; the instance is still ending
            }
            return failed(Failure::noAnswer,
                          QStringLiteral("no reply within %1 s").arg(timeout.count() / 1000.0));
        }
        char chunk[4096];
        // MSG_DONTWAIT keeps a false wake-up from poll from blocking past the deadline; EAGAIN
        // just goes back to waiting.
        const ssize_t count = ::recv(socket.get(), chunk, sizeof(chunk), MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            closed = true;
            if (lineEnd < 0) {
                return failed(Failure::noAnswer, QStringLiteral("the connection closed before a reply"));
            }
            break;
        }
        // Once the line is complete, further bytes are read and thrown away, as only the close is
        // still of interest.
        if (lineEnd < 0) {
            received.append(chunk, count);
            lineEnd = received.indexOf('\n');
            // Exactly 65536 bytes without a line feed may still go on; one more fails.
            if (lineEnd < 0 && std::size_t(received.size()) > ControlProtocol::maxMessageBytes) {
                return failed(Failure::badReply, QStringLiteral("reply too long"));
            }
        }
    }
    const auto reply = ControlProtocol::decodeReply(received.left(lineEnd));
    if (!reply) {
        return failed(Failure::badReply, QString::fromUtf8(received.left(lineEnd).left(200)));
    }
    return Result{reply, std::nullopt, {}};
}

} // namespace BrevantApp
