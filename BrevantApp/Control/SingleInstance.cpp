#include "BrevantApp/Control/SingleInstance.h"

#include "BrevantApp/Control/ControlClient.h"
#include "BrevantApp/Control/OwnRegularFile.h"
#include "BrevantApp/Control/UserRuntimeDirectory.h"
#include "BrevantCore/Support/AtomicFileWriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BrevantApp {

namespace {

const QString showCommand = QStringLiteral("show");
// A path, not a document: anything longer is not a record of ours.
constexpr qint64 maxRecordBytes = 4096;
// The lock names its holder's pid on the first line; the rest is the host and the name.
constexpr qint64 maxLockBytes = 1024;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The name of the program a process runs, as the kernel has it ("quorel").
QString executableName(const QString& procEntry)
{
    QString target = QFile::symLinkTarget(procEntry + QStringLiteral("/exe"));
    target.remove(QStringLiteral(" (deleted)"));
    return target.section(QLatin1Char('/'), -1);
}

// Whether a socket file is left over by an ended instance: nobody accepts on it. A connect
// that would have to wait (a full backlog) means a live listener.
bool nobodyListensOn(const QString& path)
{
    const QByteArray name = native(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(name.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
                         errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

bool processIsGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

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
    return serverPath_.isEmpty() ? socketPathIn(socketFolder_, 0) : serverPath_;
}

QString SingleInstance::socketPathIn(const QString& folder, int generation)
{
    // Named after the process: two configurations may share one runtime folder. A socket
    // made again after its file was taken gets a new name, so whatever took the old name
    // is left alone.
    const qint64 pid = QCoreApplication::applicationPid();
    return generation == 0 ? folder + QStringLiteral("/quorel-%1.socket").arg(pid)
                           : folder + QStringLiteral("/quorel-%1-%2.socket").arg(pid).arg(generation);
}

QString SingleInstance::recordedSocketPath(const QString& lockFolder)
{
    const auto record =
        OwnRegularFile::read(lockFolder + QLatin1Char('/') + recordFileName(), maxRecordBytes);
    if (!record) {
        return {};
    }
    const QString path = QFile::decodeName(record->left(record->indexOf('\n')).trimmed());
    return path.startsWith(QLatin1Char('/')) ? path : QString();
}

std::optional<qint64> SingleInstance::liveLockHolder(const QString& lockFolder)
{
    const auto lock = OwnRegularFile::read(lockFolder + QStringLiteral("/quorel.lock"), maxLockBytes);
    if (!lock) {
        return std::nullopt;
    }
    bool isNumber = false;
    const qint64 pid = lock->left(lock->indexOf('\n')).trimmed().toLongLong(&isNumber);
    if (!isNumber || pid <= 0 || ::kill(pid_t(pid), 0) != 0) {
        return std::nullopt;
    }
    // A pid reused by another program since the holder ended does not hold the lock. The
    // holder runs Quorel's executable (whatever program asks: the same one, or a client of
    // its own name).
    const QString holder = executableName(QStringLiteral("/proc/%1").arg(pid));
    // An executable that cannot be read is not one of this user's processes.
    if (holder.isEmpty() || (holder != executableName(QStringLiteral("/proc/self")) &&
                             !holder.startsWith(QLatin1String("quorel")))) {
        return std::nullopt;
    }
    return pid;
}

bool SingleInstance::isAbandonedLock() const
{
    // A holder writes its pid at once after creating the lock; a lock without a live
    // holder that has been there for longer than that is no lock anyone is taking.
    struct stat info {};
    return ::lstat(native(lockFilePath()).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           std::time(nullptr) - info.st_mtime >= 2;
}

bool SingleInstance::clearOddLock()
{
    const QString path = lockFilePath();
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0 || S_ISREG(info.st_mode)) {
        return true;
    }
    if (S_ISDIR(info.st_mode)) {
        failureText_ =
            QStringLiteral("%1 is a folder, not Quorel's instance lock; remove it and start Quorel "
                           "again")
                .arg(path);
        return false;
    }
    // A lock is only ever a plain file. Whatever else has its name (a FIFO, whose reading
    // would never end; a link; a socket) is no lock anyone holds, and the folder is the
    // user's own: it goes.
    if (::unlink(native(path).constData()) != 0) {
        failureText_ = QStringLiteral("%1 is not Quorel's instance lock and cannot be removed: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    qWarning("%s was not an instance lock; replaced it", qPrintable(path));
    return true;
}

QString SingleInstance::lockFailure() const
{
    QString reason;
    if (::access(native(lockFolder_).constData(), W_OK | X_OK) != 0) {
        reason = QStringLiteral("the folder %1 is not writable (%2)")
                     .arg(lockFolder_, QString::fromLocal8Bit(std::strerror(errno)));
    } else if (lock_->error() == QLockFile::PermissionError) {
        reason = QStringLiteral("permission denied");
    } else {
        reason = QStringLiteral("the file cannot be written");
    }
    return QStringLiteral("cannot create the instance lock %1: %2; without it Quorel cannot make sure it "
                          "runs only once, so it does not start")
        .arg(lockFilePath(), reason);
}

SingleInstance::Outcome SingleInstance::claim(std::chrono::milliseconds answerTimeout, bool askToShow)
{
    if (!UserRuntimeDirectory::isPrivateFolder(lockFolder_, true)) {
        failureText_ = QStringLiteral("%1 must be a folder of yours that nobody else may write to; "
                                      "without it Quorel cannot make sure it runs only once")
                           .arg(lockFolder_);
        return Outcome::noSafeLock;
    }
    if (!clearOddLock()) {
        return Outcome::noSafeLock;
    }
    lock_ = std::make_unique<QLockFile>(lockFilePath());
    // Never stale by age: an instance may hold its lock for weeks. A lock whose process
    // has ended (a crash, SIGKILL) is stale all the same and tryLock takes it over.
    lock_->setStaleLockTime(0);

    const QDeadlineTimer deadline(answerTimeout);
    bool quitting = false;
    bool tookOverAbandoned = false;
    while (true) {
        if (lock_->tryLock(0)) {
            listen();
            return Outcome::primary;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            failureText_ = lockFailure();
            lock_.reset();
            return Outcome::noSafeLock;
        }
        const auto holder = liveLockHolder(lockFolder_);
        if (!holder && !tookOverAbandoned && isAbandonedLock()) {
            // Nobody holds it: a process killed between creating the lock and writing its
            // pid into it, or one whose pid now belongs to another program. The lock
            // would stay taken for good; it goes, and the lock is tried again.
            tookOverAbandoned = true;
            lock_->removeStaleLockFile();
            qWarning("%s named no running Quorel; taken over", qPrintable(lockFilePath()));
            continue;
        }
        if (!askToShow && holder) {
            failureText_ = QStringLiteral("Quorel is already running (pid %1)").arg(*holder);
            lock_.reset();
            return Outcome::alreadyRunning;
        }
        // The holder may still be between taking the lock and listening, may be quitting,
        // or may have just ended: ask again, or take the lock once it is free.
        switch (holder ? askRunningInstance(*holder, std::chrono::milliseconds(250)) : Answer::none) {
        case Answer::shown:
            lock_.reset();
            return Outcome::handedOver;
        case Answer::cannotShow:
            lock_.reset();
            return Outcome::alreadyRunning;
        case Answer::quitting:
            quitting = true;
            break;
        case Answer::none:
            break;
        }
        if (deadline.hasExpired()) {
            failureText_ =
                quitting ? QStringLiteral("Quorel (pid %1) is still quitting").arg(holder.value_or(0))
                : holder
                    ? QStringLiteral("Quorel is already running (pid %1) but does not answer").arg(*holder)
                    : QStringLiteral("the instance lock %1 is held but names no running Quorel")
                          .arg(lockFilePath());
            lock_.reset();
            return Outcome::unreachable;
        }
        QThread::msleep(50);
    }
}

SingleInstance::Answer SingleInstance::askRunningInstance(qint64 holder, std::chrono::milliseconds timeout)
{
    const QString socket = recordedSocketPath(lockFolder_);
    if (socket.isEmpty()) {
        return Answer::none;
    }
    const auto result = ControlClient::send(
        socket, {showCommand, ControlProtocol::activationTokenFromEnvironment()}, timeout, false, holder);
    if (!result.reply) {
        return Answer::none;
    }
    if (result.reply->quitting) {
        // It is on its way out: the lock is free in a moment, and this launch takes it.
        return Answer::quitting;
    }
    if (result.reply->error) {
        failureText_ = QStringLiteral("Quorel is already running: %1").arg(*result.reply->error);
        return Answer::cannotShow;
    }
    return Answer::shown;
}

void SingleInstance::removeLeftovers()
{
    // Holding the lock, this process is the only writer of the record: a temporary record
    // file is what a writer killed halfway left.
    const QDir lockDir(lockFolder_);
    for (const QString& name :
         lockDir.entryList({QLatin1Char('.') + recordFileName() + QStringLiteral(".tmp-*")},
                           QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = lockDir.filePath(name);
        struct stat info {};
        if (::lstat(native(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            QFile::remove(path);
        }
    }
    // Sockets of instances that were killed before they could remove them. Another
    // configuration's instance may share the folder: only a socket whose process is gone
    // and on which nobody listens is a leftover.
    static const QRegularExpression socketName(QStringLiteral("^quorel-(\\d+)(-\\d+)?\\.socket$"));
    QStringList folders{socketFolder_};
    if (lockFolder_ != socketFolder_) {
        folders << lockFolder_;
    }
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("quorel-*.socket")}, QDir::System)) {
            const auto match = socketName.match(name);
            const QString path = dir.filePath(name);
            struct stat info {};
            if (!match.hasMatch() || ::lstat(native(path).constData(), &info) != 0 ||
                !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid() ||
                !processIsGone(match.captured(1).toLongLong())) {
                continue;
            }
            if (nobodyListensOn(path)) {
                ::unlink(native(path).constData());
            }
        }
    }
}

void SingleInstance::listen()
{
    removeLeftovers();
    // A socket left by an instance that was killed: ours, since we hold the lock now.
    const QString leftover = recordedSocketPath(lockFolder_);
    struct stat info {};
    if (!leftover.isEmpty() && leftover != serverPath() &&
        ::lstat(native(leftover).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        info.st_uid == ::geteuid()) {
        QFile::remove(leftover);
    }
    server_ = std::make_unique<ControlServer>(
        [this](const ControlProtocol::Request& request, const ControlServer::Respond& respond) {
            handle(request, respond);
        });
    connect(server_.get(), &ControlServer::socketLost, this, &SingleInstance::listenAgain);
    if (!server_->listen(socketPathIn(socketFolder_, 0))) {
        // A runtime folder deep enough to make the path too long for a socket, or one that
        // refuses sockets: the lock folder is private too.
        const QString first = server_->path();
        const QString firstError = server_->errorString();
        if (socketFolder_ == lockFolder_ || !server_->listen(socketPathIn(lockFolder_, 0))) {
            qWarning("Cannot listen on %s: %s; a later launch cannot reach this one", qPrintable(first),
                     qPrintable(firstError));
            serverPath_ = first;
            return;
        }
        socketFolder_ = lockFolder_;
    }
    serverPath_ = server_->path();
    writeRecord();
}

void SingleInstance::listenAgain()
{
    // The socket file was replaced by something that is not a socket, or its folder went
    // away: listen under a new name, in the runtime folder while it is usable, else in the
    // private config folder, and record where.
    const QString lost = serverPath_;
    const QString lostError = server_->errorString();
    ++generation_;
    for (const QString& folder : {socketFolder_, lockFolder_}) {
        if (server_->listen(socketPathIn(folder, generation_))) {
            serverPath_ = server_->path();
            writeRecord();
            qWarning("The control socket %s was taken away; listening on %s", qPrintable(lost),
                     qPrintable(serverPath_));
            listenFailureReported_ = false;
            return;
        }
    }
    if (!listenFailureReported_) {
        qWarning("The control socket %s was taken away (%s) and no new one can be made: %s; trying again",
                 qPrintable(lost), qPrintable(lostError), qPrintable(server_->errorString()));
        listenFailureReported_ = true;
    }
    // The watch tries the last path again and tells us again while it fails.
}

void SingleInstance::writeRecord()
{
    // Only a plain file can be replaced by the new record; a FIFO or a link in its place
    // goes first (the folder is the user's own).
    struct stat info {};
    if (::lstat(native(recordPath()).constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
        !S_ISDIR(info.st_mode)) {
        ::unlink(native(recordPath()).constData());
    }
    try {
        BrevantCore::AtomicFileWriter::write(native(recordPath()).toStdString(),
                                             native(serverPath_).toStdString() + "\n", 0600);
    } catch (const std::exception& error) {
        qWarning("Cannot record the control socket in %s: %s", qPrintable(recordPath()), error.what());
    }
}

void SingleInstance::handle(const ControlProtocol::Request& request, const ControlServer::Respond& respond)
{
    if (request.command == showCommand) {
        if (isQuitting_ && isQuitting_()) {
            respond(ControlProtocol::Reply::quittingReply(), false);
            return;
        }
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
