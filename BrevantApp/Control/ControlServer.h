#pragma once

#include "BrevantApp/Control/ControlProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

namespace BrevantApp {

// The instance's end of the per-user control socket. It listens on a Unix socket that only
// its owner may open (mode 0600 in a private folder), answers only peers of the same user
// (SO_PEERCRED), reads one request per connection and hands it to the handler.
//
// It stays reachable whatever a peer does: a peer that has not sent its request within
// idleTimeout is dropped; beyond maxPeers silent peers the oldest one makes room, once it
// has been silent for silentGrace (peers
// whose request is being carried out are not counted, so a newcomer is never turned away
// because work is pending); when the process runs out of descriptors, the connection
// waiting in the backlog is taken with a spare descriptor and closed, and accepting resumes
// shortly; and when the socket file is gone or replaced, the server listens again on a new
// one, or says socketLost when the path cannot take one.
class ControlServer : public QObject {
    Q_OBJECT

public:
    struct Limits {
        int maxPeers = 16;
        // A silent peer younger than this is never dropped to make room: a client of a burst
        // may not have sent its request yet. Beyond the cap they are admitted all the same
        // (running out of descriptors is handled where accept fails).
        std::chrono::milliseconds silentGrace = std::chrono::seconds(1);
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(5);
        // Pause after an accept failed for want of descriptors.
        std::chrono::milliseconds acceptRetry = std::chrono::milliseconds(250);
        // How often the socket file is checked to still be ours.
        std::chrono::milliseconds watchInterval = std::chrono::seconds(2);
    };

    // Sends the reply to the peer that asked; closes the connection afterwards unless
    // keepOpen (quit keeps it open, so its sender sees the connection end with the process).
    using Respond = std::function<void(const ControlProtocol::Reply& reply, bool keepOpen)>;
    using Handler = std::function<void(const ControlProtocol::Request& request, Respond respond)>;

    explicit ControlServer(Handler handler, QObject* parent = nullptr);
    ControlServer(Handler handler, Limits limits, QObject* parent = nullptr);
    // Closes every connection and removes the socket file (if it is still ours).
    ~ControlServer() override;

    // Listens on path, replacing whatever socket is left there. False with errorString() set
    // when the socket cannot be made.
    bool listen(const QString& path);
    QString path() const { return path_; }
    QString errorString() const { return error_; }
    bool isListening() const { return fd_ >= 0; }
    int peerCount() const { return int(peers_.size()); }

signals:
    // The socket file was taken away and the path cannot take a new one (a file or a link
    // in its place, its folder gone): nobody can reach this server until it listens
    // elsewhere. Said on every look (watchInterval) while it lasts.
    void socketLost();

private:
    struct Peer {
        QLocalSocket* socket = nullptr;
        QByteArray buffer;
        bool answered = false;
        std::unique_ptr<QTimer> idleTimer;
        std::chrono::steady_clock::time_point connectedAt;
    };

    bool bindSocket();
    void closeSocket();
    void acceptPending();
    void shedOneConnection();
    void admit(int fd);
    // The bytes already waiting on a new connection, up to one message's worth.
    static QByteArray readWaiting(int fd);
    void read(Peer& peer);
    void dispatch(Peer& peer, const QByteArray& line);
    void drop(QLocalSocket* socket);
    void watchSocketFile();
    void makeRoom();

    Handler handler_;
    Limits limits_;
    QString path_;
    QString error_;
    int fd_ = -1;
    // The socket file we bound, so that a replaced or removed file is noticed.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // Held in reserve for the moment the process has no descriptor left.
    int spareFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer acceptRetryTimer_;
    QTimer watchTimer_;
    std::list<Peer> peers_;
};

} // namespace BrevantApp
