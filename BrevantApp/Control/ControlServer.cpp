#include "BrevantApp/Control/ControlServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BrevantApp {

namespace {

constexpr int backlog = 64;

bool isOwnUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

} // namespace

ControlServer::ControlServer(Handler handler, QObject* parent)
    : ControlServer(std::move(handler), Limits{}, parent)
{
}

ControlServer::ControlServer(Handler handler, Limits limits, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits)
{
    acceptRetryTimer_.setSingleShot(true);
    acceptRetryTimer_.setInterval(limits_.acceptRetry);
    connect(&acceptRetryTimer_, &QTimer::timeout, this, [this] {
        if (notifier_) {
            notifier_->setEnabled(true);
        }
        acceptPending();
    });
    watchTimer_.setInterval(limits_.watchInterval);
    connect(&watchTimer_, &QTimer::timeout, this, &ControlServer::watchSocketFile);
}

ControlServer::~ControlServer()
{
    watchTimer_.stop();
    for (Peer& peer : peers_) {
        peer.socket->disconnect(this);
        peer.socket->abort();
        delete peer.socket;
    }
    peers_.clear();
    closeSocket();
    if (spareFd_ >= 0) {
        ::close(spareFd_);
    }
}

bool ControlServer::listen(const QString& path)
{
    path_ = path;
    if (spareFd_ < 0) {
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    if (!bindSocket()) {
        return false;
    }
    watchTimer_.start();
    return true;
}

bool ControlServer::bindSocket()
{
    closeSocket();
    const QByteArray native = QFile::encodeName(path_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof(address.sun_path)) {
        error_ = QStringLiteral("socket path is empty or too long: %1").arg(path_);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));

    // Whatever socket is at the path is a leftover: the caller holds the instance lock.
    struct stat existing {};
    if (::lstat(native.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            error_ = QStringLiteral("%1 exists and is not a socket").arg(path_);
            return false;
        }
        ::unlink(native.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The folder is the user's own, so nobody can reach the socket between bind and chmod.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(native.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, backlog) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    struct stat bound {};
    ::lstat(native.constData(), &bound);
    device_ = bound.st_dev;
    inode_ = bound.st_ino;
    fd_ = fd;
    error_.clear();
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ControlServer::acceptPending);
    return true;
}

void ControlServer::closeSocket()
{
    notifier_.reset();
    if (fd_ < 0) {
        return;
    }
    ::close(fd_);
    fd_ = -1;
    // Only our own file: a new instance may already have put its socket there.
    const QByteArray native = QFile::encodeName(path_);
    struct stat current {};
    if (::lstat(native.constData(), &current) == 0 && current.st_dev == device_ && current.st_ino == inode_) {
        ::unlink(native.constData());
    }
}

void ControlServer::watchSocketFile()
{
    struct stat current {};
    const bool ours = ::lstat(QFile::encodeName(path_).constData(), &current) == 0 &&
                      current.st_dev == device_ && current.st_ino == inode_;
    if (ours && fd_ >= 0) {
        return;
    }
    // Removed or replaced (a cleaner of the folder, a killed process's successor gone
    // again): a socket nobody can find is no socket at all. Where the path can take a new
    // socket, it gets one; where it cannot (a file or a link in its place, the folder
    // gone), the owner is told on every look until it has moved the socket elsewhere.
    const bool wasListening = fd_ >= 0;
    if (bindSocket()) {
        if (wasListening) {
            qWarning("The control socket %s was gone; listening again", qPrintable(path_));
        }
        return;
    }
    emit socketLost();
}

void ControlServer::acceptPending()
{
    while (fd_ >= 0) {
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer >= 0) {
            admit(peer);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting connection would wake us again at once; take it with the spare
            // descriptor and close it, then pause until descriptors may be free again.
            shedOneConnection();
            notifier_->setEnabled(false);
            acceptRetryTimer_.start();
        }
        return; // EAGAIN: nothing more waiting
    }
}

void ControlServer::shedOneConnection()
{
    if (spareFd_ < 0) {
        return;
    }
    ::close(spareFd_);
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer >= 0) {
        ::close(peer);
    }
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void ControlServer::makeRoom()
{
    // Only peers that have not asked yet are capped: a peer whose request is being carried
    // out (a check waiting behind a slow start) costs a descriptor and nothing else, and
    // running out of those is handled where accept fails. The oldest silent peer gives way.
    const auto silent =
        std::count_if(peers_.begin(), peers_.end(), [](const Peer& peer) { return !peer.answered; });
    if (silent < limits_.maxPeers) {
        return;
    }
    const auto oldEnough = std::chrono::steady_clock::now() - limits_.silentGrace;
    const auto waiting = std::find_if(peers_.begin(), peers_.end(), [oldEnough](const Peer& peer) {
        return !peer.answered && peer.connectedAt <= oldEnough;
    });
    if (waiting != peers_.end()) {
        drop(waiting->socket);
    }
}

void ControlServer::admit(int fd)
{
    if (!isOwnUser(fd)) {
        ::close(fd);
        return;
    }
    // What came with the connection is read now: a peer whose request is already there is
    // not silent, so it neither needs room nor may be dropped to make some (in a burst of
    // connections, every request arrives before the event loop gets to any of them).
    QByteArray early = readWaiting(fd);
    if (!early.contains('\n') && std::size_t(early.size()) <= ControlProtocol::maxMessageBytes) {
        makeRoom();
    }
    auto* socket = new QLocalSocket;
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        delete socket;
        ::close(fd);
        return;
    }
    peers_.push_back(
        Peer{socket, std::move(early), false, std::make_unique<QTimer>(), std::chrono::steady_clock::now()});
    Peer& peer = peers_.back();
    peer.idleTimer->setSingleShot(true);
    connect(peer.idleTimer.get(), &QTimer::timeout, this, [this, socket] { drop(socket); });
    peer.idleTimer->start(limits_.idleTimeout);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        const auto found = std::find_if(peers_.begin(), peers_.end(),
                                        [socket](const Peer& p) { return p.socket == socket; });
        if (found != peers_.end()) {
            read(*found);
        }
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    // The request may have come with the connection.
    if (!peer.buffer.isEmpty() || socket->bytesAvailable() > 0) {
        read(peer);
    }
}

QByteArray ControlServer::readWaiting(int fd)
{
    QByteArray bytes;
    char chunk[4096];
    while (std::size_t(bytes.size()) <= ControlProtocol::maxMessageBytes && !bytes.contains('\n')) {
        const std::size_t room = ControlProtocol::maxMessageBytes + 1 - std::size_t(bytes.size());
        const ssize_t count = ::recv(fd, chunk, std::min(sizeof(chunk), room), MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        bytes.append(chunk, count);
    }
    return bytes;
}

void ControlServer::read(Peer& peer)
{
    if (peer.answered) {
        // One request per connection; whatever follows is ignored.
        peer.socket->readAll();
        return;
    }
    const qint64 room = qint64(ControlProtocol::maxMessageBytes) + 1 - peer.buffer.size();
    if (room > 0) {
        peer.buffer += peer.socket->read(room);
    }
    const qsizetype end = peer.buffer.indexOf('\n');
    if (end < 0) {
        if (std::size_t(peer.buffer.size()) > ControlProtocol::maxMessageBytes) {
            drop(peer.socket);
        }
        return;
    }
    peer.answered = true;
    peer.idleTimer->stop();
    dispatch(peer, peer.buffer.left(end));
}

void ControlServer::dispatch(Peer& peer, const QByteArray& line)
{
    const QPointer<QLocalSocket> socket(peer.socket);
    Respond respond = [socket](const ControlProtocol::Reply& reply, bool keepOpen) {
        if (!socket) {
            return; // the asker has gone
        }
        socket->write(ControlProtocol::encodeReply(reply));
        socket->flush();
        if (!keepOpen) {
            socket->disconnectFromServer();
        }
    };
    if (const auto request = ControlProtocol::decodeRequest(line)) {
        handler_(*request, respond);
        return;
    }
    const auto mismatch = ControlProtocol::versionMismatch(line);
    respond(ControlProtocol::Reply{std::nullopt, mismatch ? *mismatch : QStringLiteral("malformed request")},
            false);
}

void ControlServer::drop(QLocalSocket* socket)
{
    const auto found = std::find_if(peers_.begin(), peers_.end(),
                                    [socket](const Peer& peer) { return peer.socket == socket; });
    if (found == peers_.end()) {
        return;
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    peers_.erase(found);
}

} // namespace BrevantApp
