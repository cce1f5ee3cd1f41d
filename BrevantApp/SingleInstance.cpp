#include "BrevantApp/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QVariant>
#include <algorithm>

namespace BrevantApp {

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
// Sent before the show request when the launcher gave this launch an activation token, so
// that a Wayland compositor lets the running instance raise its window. An instance that
// does not know the line ignores it and still shows.
const QByteArray tokenPrefix = QByteArrayLiteral("activation-token ");
// Tokens are short opaque words; anything longer or with odd bytes is not one.
constexpr qsizetype maximumTokenLength = 512;
// A request line is at most the token line; a peer that sends more is dropped.
constexpr qsizetype maximumLineLength = 600;

bool isTokenText(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > maximumTokenLength) {
        return false;
    }
    return std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

} // namespace

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent), directory_(directory)
{
}

SingleInstance::~SingleInstance()
{
    // The socket file goes before the lock, so a launch that wins the lock next never
    // meets a listener on its way out.
    server_.reset();
    lock_.reset();
}

QString SingleInstance::lockFilePath() const
{
    return directory_ + QStringLiteral("/quorel.lock");
}

QString SingleInstance::serverPath() const
{
    return directory_ + QStringLiteral("/quorel.socket");
}

SingleInstance::Outcome SingleInstance::claim(std::chrono::milliseconds answerTimeout)
{
    if (directory_.isEmpty()) {
        qWarning("No private runtime folder for the instance lock; running without it");
        return Outcome::unguarded;
    }
    lock_ = std::make_unique<QLockFile>(lockFilePath());
    // Never stale by age: an instance may hold its lock for weeks. A lock whose process
    // has ended (a crash, SIGKILL) is stale all the same and tryLock takes it over.
    lock_->setStaleLockTime(0);

    const QDeadlineTimer deadline(answerTimeout);
    while (true) {
        if (lock_->tryLock(0)) {
            listen();
            return Outcome::primary;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            qWarning("Cannot create the instance lock %s; running without it", qPrintable(lockFilePath()));
            lock_.reset();
            return Outcome::unguarded;
        }
        // The holder may still be between taking the lock and listening, or may have just
        // ended: ask again, or take the lock once it is free.
        if (askRunningInstance(std::chrono::milliseconds(250))) {
            return Outcome::handedOver;
        }
        if (deadline.hasExpired()) {
            lock_.reset();
            return Outcome::unreachable;
        }
        QThread::msleep(50);
    }
}

bool SingleInstance::askRunningInstance(std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(int(timeout.count()))) {
        return false;
    }
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (isTokenText(token)) {
        socket.write(tokenPrefix + token + '\n');
    }
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(int(timeout.count()))) {
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::listen()
{
    // Whatever is at the path is a leftover of an instance that no longer holds the lock.
    QLocalServer::removeServer(serverPath());
    server_ = std::make_unique<QLocalServer>();
    // Owner-only socket inside an owner-only folder: no other user can ask us anything.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (!server_->listen(serverPath())) {
        qWarning("Cannot listen on %s: %s; a later launch cannot reach this one", qPrintable(serverPath()),
                 qPrintable(server_->errorString()));
    }
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The request may have arrived together with the connection.
        readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maximumLineLength + 1);
        if (line == showRequest) {
            emit activationRequested(QString::fromLatin1(socket->property("activationToken").toByteArray()));
        } else if (line.startsWith(tokenPrefix) && line.endsWith('\n')) {
            const QByteArray token = line.mid(tokenPrefix.size()).chopped(1);
            socket->setProperty("activationToken", isTokenText(token) ? token : QByteArray());
        }
    }
    // Nothing else is ever sent; a peer that keeps talking is dropped.
    if (socket->bytesAvailable() > maximumLineLength) {
        socket->abort();
    }
}

} // namespace BrevantApp
