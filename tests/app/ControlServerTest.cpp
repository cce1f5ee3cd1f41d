#include "TestEnvironment.h"

#include "BrevantApp/Control/ControlClient.h"
#include "BrevantApp/Control/ControlServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using BrevantApp::ControlClient;
using BrevantApp::ControlProtocol;
using BrevantApp::ControlServer;

namespace {

// Connects fd to the Unix socket at the native path; connect's result. Allocates nothing,
// so a forked child may call it.
int connectTo(int fd, const QByteArray& native)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

int connectTo(int fd, const QString& path)
{
    return connectTo(fd, QFile::encodeName(path));
}

// A server that answers every request with its command as the status.
std::unique_ptr<ControlServer> echoServer(ControlServer::Limits limits = {})
{
    return std::make_unique<ControlServer>(
        [](const ControlProtocol::Request& request, const ControlServer::Respond& respond) {
            respond({QJsonObject{{"status", request.command}}, std::nullopt}, false);
        },
        limits);
}

// The asking side runs on a thread of its own while this one serves (two processes in real
// life).
ControlClient::Result askWhileServing(const QString& path, const QString& command,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    auto asked = std::async(std::launch::async, [&] {
        return ControlClient::send(path, {command, {}}, timeout);
    });
    while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return asked.get();
}

// Sends raw bytes and returns what comes back until the server closes (or 5 s pass).
QByteArray rawExchangeWhileServing(const QString& path, const QByteArray& bytes)
{
    auto exchanged = std::async(std::launch::async, [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QByteArray answer;
        if (connectTo(fd, path) == 0) {
            const timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
            char chunk[4096];
            ssize_t count = 0;
            while ((count = ::recv(fd, chunk, sizeof(chunk), 0)) > 0) {
                answer.append(chunk, count);
            }
        }
        ::close(fd);
        return answer;
    });
    while (exchanged.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return exchanged.get();
}

// An idle connection that never sends anything.
int connectIdle(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connectTo(fd, path);
    return fd;
}

} // namespace

// The instance's control socket: one request per connection answered, bad requests turned
// away, and the socket still answering whatever its peers do (idle floods, descriptor
// exhaustion, a removed socket file, another user).
class ControlServerTest : public QObject {
    Q_OBJECT

private slots:
    void answersOneRequestAndRefusesWhatIsNotOne_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("a request") << QByteArray("{\"version\":1,\"command\":\"stop\"}\n")
                                   << QByteArray("{\"status\":{\"status\":\"stop\"},\"version\":1}\n");
        QTest::newRow("a later version")
            << QByteArray("{\"version\":2,\"command\":\"stop\"}\n")
            << QByteArray("{\"error\":\"unsupported protocol version 2 (this Quorel "
                          "speaks 1)\",\"version\":1}\n");
        QTest::newRow("no version") << QByteArray("{\"command\":\"stop\"}\n")
                                    << QByteArray("{\"error\":\"malformed request\",\"version\":1}\n");
        QTest::newRow("not JSON") << QByteArray("show\n")
                                  << QByteArray("{\"error\":\"malformed request\",\"version\":1}\n");
        QTest::newRow("a second request is not read")
            << QByteArray("{\"version\":1,\"command\":\"a\"}\n{\"version\":1,\"command\":\"b\"}\n")
            << QByteArray("{\"status\":{\"status\":\"a\"},\"version\":1}\n");
        // Beyond the size limit the peer is dropped without an answer.
        QTest::newRow("an endless line")
            << QByteArray(int(ControlProtocol::maxMessageBytes) + 10, 'x') << QByteArray();
    }
    void answersOneRequestAndRefusesWhatIsNotOne()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, expected);
        QTemporaryDir folder;
        auto server = echoServer();
        QVERIFY(server->listen(folder.filePath("s")));
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(folder.filePath("s")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(rawExchangeWhileServing(server->path(), request), expected);
        QTRY_COMPARE(server->peerCount(), 0);
    }

    void idlePeersAreCappedAndTimedOut()
    {
        QTemporaryDir folder;
        ControlServer::Limits limits;
        limits.maxPeers = 4;
        limits.silentGrace = std::chrono::milliseconds(0);
        limits.idleTimeout = std::chrono::milliseconds(500);
        auto server = echoServer(limits);
        QVERIFY(server->listen(folder.filePath("s")));
        std::vector<int> idle;
        for (int i = 0; i < 40; ++i) {
            idle.push_back(connectIdle(server->path()));
        }
        QTest::qWait(100);
        QVERIFY(server->peerCount() <= limits.maxPeers);
        // A real request still gets through the flood: the oldest idle peer makes room.
        const auto result = askWhileServing(server->path(), "status");
        QVERIFY2(result.reply, qPrintable(result.detail));
        QCOMPARE(result.reply->status->value("status").toString(), QString("status"));
        QTRY_COMPARE_WITH_TIMEOUT(server->peerCount(), 0, 30000);
        for (const int fd : idle) {
            ::close(fd);
        }
    }

    // With no descriptor left in the process, the waiting connection is taken and closed
    // (not left to wake the loop for ever), and once descriptors are free again the same
    // socket answers.
    void outOfDescriptorsTheSocketStaysAndAnswersAgain()
    {
        QTemporaryDir folder;
        ControlServer::Limits limits;
        limits.acceptRetry = std::chrono::milliseconds(50);
        auto server = echoServer(limits);
        QVERIFY(server->listen(folder.filePath("s")));

        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
        // Fill every descriptor but one, which the asking side's socket takes.
        std::vector<int> filler;
        rlimit low = old;
        low.rlim_cur = 256;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        const int asking = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(asking >= 0);
        while (true) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                break;
            }
            filler.push_back(fd);
        }
        QCOMPARE(errno, EMFILE);
        QCOMPARE(connectTo(asking, server->path()), 0);
        // The server cannot accept it; it sheds it, so the peer sees its connection end, once
        // the event loop (the wait's own) got to it: on a loaded machine that takes a while.
        char byte = 0;
        QTRY_COMPARE_WITH_TIMEOUT(::recv(asking, &byte, 1, MSG_DONTWAIT), ssize_t(0), 30000);
        QVERIFY(server->isListening());
        ::close(asking);
        for (const int fd : filler) {
            ::close(fd);
        }
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &old), 0);

        QVERIFY(QFile::exists(server->path()));
        const auto result = askWhileServing(server->path(), "status");
        QVERIFY2(result.reply, qPrintable(result.detail));
    }

    void aRemovedSocketFileIsMadeAgain()
    {
        QTemporaryDir folder;
        ControlServer::Limits limits;
        limits.watchInterval = std::chrono::milliseconds(100);
        auto server = echoServer(limits);
        QVERIFY(server->listen(folder.filePath("s")));
        QCOMPARE(::unlink(QFile::encodeName(server->path()).constData()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(server->path()), 5000);
        const auto result = askWhileServing(server->path(), "status");
        QVERIFY2(result.reply, qPrintable(result.detail));
    }

    // Requests being carried out (checks waiting behind a slow start) never shut a newcomer
    // out: only silent peers are capped. A burst of status requests is answered in full.
    void pendingRequestsNeverShutOutNewcomers()
    {
        QTemporaryDir folder;
        ControlServer::Limits limits;
        limits.maxPeers = 4;
        std::vector<ControlServer::Respond> held;
        ControlServer server(
            [&held](const ControlProtocol::Request& request, const ControlServer::Respond& respond) {
                if (request.command == "check") {
                    held.push_back(respond);
                    return;
                }
                respond({QJsonObject{{"status", request.command}}, std::nullopt}, false);
            },
            limits);
        QVERIFY(server.listen(folder.filePath("s")));
        std::vector<int> checks;
        for (int i = 0; i < 4 * limits.maxPeers; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QCOMPARE(connectTo(fd, server.path()), 0);
            const QByteArray request = ControlProtocol::encodeRequest({"check", {}});
            QCOMPARE(::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL),
                     ssize_t(request.size()));
            checks.push_back(fd);
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(held.size()), int(checks.size()), 5000);

        constexpr int asking = 200;
        auto answered = std::async(std::launch::async, [&] {
            std::vector<std::future<ControlClient::Result>> all;
            for (int i = 0; i < asking; ++i) {
                all.push_back(std::async(std::launch::async, [&] {
                    return ControlClient::send(server.path(), {"status", {}}, std::chrono::seconds(10));
                }));
            }
            QStringList failures;
            for (auto& one : all) {
                const auto result = one.get();
                if (!result.reply || !result.reply->status) {
                    failures << result.detail;
                }
            }
            return failures;
        });
        while (answered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        const QStringList failures = answered.get();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("; ")));
        // The held checks are still there to be answered.
        QCOMPARE(int(held.size()), int(checks.size()));
        for (const auto& respond : held) {
            respond({QJsonObject{{"status", "check"}}, std::nullopt}, false);
        }
        for (const int fd : checks) {
            char reply[256];
            const timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            QVERIFY(::recv(fd, reply, sizeof(reply), 0) > 0);
            ::close(fd);
        }
    }

    // A socket file replaced by something that cannot take a socket, or a folder removed:
    // the owner is told, on every look while it lasts.
    void aPathThatCannotTakeTheSocketIsReported_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("a file") << "file";
        QTest::newRow("a link") << "link";
        QTest::newRow("the folder removed") << "no folder";
    }
    void aPathThatCannotTakeTheSocketIsReported()
    {
        QFETCH(QString, replacement);
        QTemporaryDir root;
        const QString folder = root.filePath("runtime");
        QVERIFY(QDir().mkdir(folder));
        ControlServer::Limits limits;
        limits.watchInterval = std::chrono::milliseconds(50);
        auto server = echoServer(limits);
        QSignalSpy lost(server.get(), &ControlServer::socketLost);
        QVERIFY(server->listen(folder + "/s"));
        QVERIFY(QFile::remove(server->path()));
        if (replacement == "file") {
            QVERIFY(QFile(server->path()).open(QIODevice::WriteOnly));
        } else if (replacement == "link") {
            QVERIFY(QFile::link(root.filePath("elsewhere"), server->path()));
        } else {
            QVERIFY(QDir(folder).removeRecursively());
        }
        QTRY_VERIFY_WITH_TIMEOUT(lost.count() >= 2, 5000);
        QVERIFY(!server->isListening());
        // A file of the user's own at the name is never removed to make room.
        if (replacement == "file") {
            QVERIFY(QFileInfo(server->path()).isFile());
        }
        // Moved elsewhere, it answers there.
        QVERIFY(server->listen(root.filePath("s2")));
        const auto result = askWhileServing(server->path(), "status");
        QVERIFY2(result.reply, qPrintable(result.detail));
    }

    // Even when the socket is reachable by others (a mode widened by mistake), a peer of
    // another user is never answered; and a listener of another user is never asked.
    void anotherUsersPeerIsRefused()
    {
        if (::geteuid() != 0) {
            QSKIP("only root can act as another user");
        }
        QTemporaryDir folder;
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        auto server = echoServer();
        QVERIFY(server->listen(folder.filePath("s")));
        QCOMPARE(::chmod(QFile::encodeName(server->path()).constData(), 0666), 0);

        const QByteArray native = QFile::encodeName(server->path());
        const pid_t child = ::fork();
        if (child == 0) {
            // nobody: connects, asks, and reports whether anything came back.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(10);
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (connectTo(fd, native) != 0) {
                ::_exit(11);
            }
            const char request[] = "{\"version\":1,\"command\":\"stop\"}\n";
            ::send(fd, request, sizeof(request) - 1, MSG_NOSIGNAL);
            const timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            char byte = 0;
            // Closed without an answer (a reset, as the request was left unread), or answered.
            const ssize_t count = ::recv(fd, &byte, 1, 0);
            ::_exit(count == 0 || (count < 0 && errno == ECONNRESET) ? 0 : count > 0 ? 1 : 2);
        }
        int status = 0;
        bool ended = false;
        QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = ::waitpid(child, &status, WNOHANG) == child), 10000);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        // The other way round: a socket of nobody's is refused before anything is sent.
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        const auto result = askWhileServing(server->path(), "status");
        QCOMPARE(result.failure, std::optional(ControlClient::Failure::refused));
    }
};

QUOREL_APP_TEST_MAIN(ControlServerTest)
#include "ControlServerTest.moc"
