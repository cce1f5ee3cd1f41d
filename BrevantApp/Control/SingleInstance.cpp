#include "BrevantApp/Control/SingleInstance.h"

#include "BrevantApp/Control/ControlClient.h"
#include "BrevantApp/Control/UserRuntimeDirectory.h"
#include "BrevantCore/Support/AtomicFileWriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QThread>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace BrevantApp {

namespace {

const QString showCommand = QStringLiteral("show");
// A path, not a document: anything longer is not a record of ours.
constexpr qint64 maxRecordBytes = 4096;

} // namespace

SingleInstance::SingleInstance(const QString& lockFolder, const QString& socketFolder, QObject* parent)
    : QObject(parent), lockFolder_(lockFolder),
      socketFolder_(socketFolder.isEmpty() ? lockFolder : socketFolder)
{
}

SingleInstance::~SingleInstance()
{
    // The record and the socket go before the lock, so a launch that wins the lock next
    // never meets a listener on its way out.
    if (server_) {
        QFile::remove(recordPath());
    }
    server_.reset();
    lock_.reset();
}

QString SingleInstance::lockFilePath() const
{
    return lockFolder_ + QStringLiteral("/quorel.lock");
}

QString SingleInstance::recordPath() const
{
    return lockFolder_ + QLatin1Char('/') + recordFileName();
}

QString SingleInstance::serverPath() const
{
    // Named after the process: two configurations may share one runtime folder.
    return socketFolder_ + QStringLiteral("/quorel-%1.socket").arg(QCoreApplication::applicationPid());
}

QString SingleInstance::recordedSocketPath(const QString& lockFolder)
{
    QFile record(lockFolder + QLatin1Char('/') + recordFileName());
    if (!record.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString path = QFile::decodeName(record.read(maxRecordBytes).trimmed());
    return path.startsWith(QLatin1Char('/')) ? path : QString();
}

SingleInstance::Outcome SingleInstance::claim(std::chrono::milliseconds answerTimeout, bool askToShow)
{
    if (!UserRuntimeDirectory::isPrivateFolder(lockFolder_, true)) {
        failureText_ = QStringLiteral("%1 must be a folder of yours that nobody else may write to; "
                                      "without it Quorel cannot make sure it runs only once")
                           .arg(lockFolder_);
        return Outcome::noSafeLock;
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
            failureText_ = QStringLiteral("cannot create the instance lock %1").arg(lockFilePath());
            lock_.reset();
            return Outcome::noSafeLock;
        }
        if (!askToShow) {
            qint64 pid = 0;
            QString host;
            QString application;
            lock_->getLockInfo(&pid, &host, &application);
            failureText_ = QStringLiteral("Quorel is already running (pid %1)").arg(pid);
            lock_.reset();
            return Outcome::alreadyRunning;
        }
        // The holder may still be between taking the lock and listening, or may have just
        // ended: ask again, or take the lock once it is free.
        switch (askRunningInstance(std::chrono::milliseconds(250))) {
        case Answer::shown:
            lock_.reset();
            return Outcome::handedOver;
        case Answer::cannotShow:
            lock_.reset();
            return Outcome::alreadyRunning;
        case Answer::none:
            break;
        }
        if (deadline.hasExpired()) {
            failureText_ = QStringLiteral("Quorel is already running but does not answer");
            lock_.reset();
            return Outcome::unreachable;
        }
        QThread::msleep(50);
    }
}

SingleInstance::Answer SingleInstance::askRunningInstance(std::chrono::milliseconds timeout)
{
    const QString socket = recordedSocketPath(lockFolder_);
    if (socket.isEmpty()) {
        return Answer::none;
    }
    const auto result = ControlClient::send(
        socket, {showCommand, ControlProtocol::activationTokenFromEnvironment()}, timeout);
    if (!result.reply) {
        return Answer::none;
    }
    if (result.reply->error) {
        failureText_ = QStringLiteral("Quorel is already running: %1").arg(*result.reply->error);
        return Answer::cannotShow;
    }
    return Answer::shown;
}

void SingleInstance::listen()
{
    // A socket left by an instance that was killed: ours, since we hold the lock now.
    const QString leftover = recordedSocketPath(lockFolder_);
    struct stat info {};
    if (!leftover.isEmpty() && leftover != serverPath() &&
        ::lstat(QFile::encodeName(leftover).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        info.st_uid == ::geteuid()) {
        QFile::remove(leftover);
    }
    server_ = std::make_unique<ControlServer>(
        [this](const ControlProtocol::Request& request, const ControlServer::Respond& respond) {
            handle(request, respond);
        });
    if (!server_->listen(serverPath())) {
        // A runtime folder deep enough to make the path too long for a socket, or one that
        // refuses sockets: the lock folder is private too.
        const QString first = serverPath();
        const QString firstError = server_->errorString();
        socketFolder_ = lockFolder_;
        if (first == serverPath() || !server_->listen(serverPath())) {
            qWarning("Cannot listen on %s: %s; a later launch cannot reach this one", qPrintable(first),
                     qPrintable(firstError));
            return;
        }
    }
    try {
        BrevantCore::AtomicFileWriter::write(QFile::encodeName(recordPath()).toStdString(),
                                             QFile::encodeName(serverPath()).toStdString() + "\n", 0600);
    } catch (const std::exception& error) {
        qWarning("Cannot record the control socket in %s: %s", qPrintable(recordPath()), error.what());
    }
}

void SingleInstance::handle(const ControlProtocol::Request& request, const ControlServer::Respond& respond)
{
    if (request.command == showCommand) {
        if (!showsWindow_) {
            respond({std::nullopt, QStringLiteral("Quorel runs as a headless service and has no window")},
                    false);
            return;
        }
        emit activationRequested(request.activationToken);
        respond({}, false);
        return;
    }
    if (!handler_) {
        respond({std::nullopt, QStringLiteral("unknown command: %1").arg(request.command)}, false);
        return;
    }
    handler_(request, respond);
}

} // namespace BrevantApp
