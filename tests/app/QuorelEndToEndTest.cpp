/*
 * Runs the real binary once per signal and follows it from a config file on disk to its exit. The
 * test writes the config, starts the process and polls its log until a socat PID appears and the
 * port accepts. That PID is then kept to the end, to prove that the forwarder went down with its
 * parent. The child is observed through its log, its saved config, its port and its exit status,
 * so the paths built here must match the XDG variables handed to it.
 */
#include "TestEnvironment.h"
#include "support/LoopbackHttpServer.h"
#include "support/SystemTools.h"
#include "support/TcpClient.h"
#include "support/TcpEchoServer.h"

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Models/ForwarderConfig.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <sstream>

using BrevantCore::ForwarderConfig;
namespace fs = std::filesystem;

namespace {

// A file that does not exist yet gives an empty string rather than an error, so the log can be
// polled before quorel has created it.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::uint16_t freeLoopbackPort()
{
    // Port 0 lets the system choose. The probe closes on return, which frees the port for socat to
    // listen on.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        qFatal("no free loopback port");
    }
    return probe.serverPort();
}

bool accepts(std::uint16_t port)
{
    // Used both ways: true once the forwarder listens, false after shutdown. The connection closes
    // with the local socket.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

} // namespace

// The real quorel binary in a private home: auto start from a config written beforehand, a
// discovery endpoint and a target on loopback, real socat and lsof; SIGTERM must end it and
// its forwarder, as must SIGINT and SIGHUP.
class QuorelEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void autoStartForwardsAndASignalStopsTheForwarder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void autoStartForwardsAndASignalStopsTheForwarder()
    {
        QFETCH(int, signalNumber);
        const auto socat = BrevantTest::SystemTools::socat();
        if (!socat) {
            QSKIP("socat is not installed");
        }
        // Declared before the servers and the process, so it is destroyed after them. When a check
        // fails and returns early, QProcess's destructor kills quorel before its home is removed.
        QTemporaryDir home;
        const fs::path root = home.path().toStdString();
        const fs::path configHome = root / "config";
        const fs::path stateHome = root / "state";
        const fs::path runtime = root / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        const fs::path configFile = configHome / "Brevant" / "config.json";
        const fs::path logFile = stateHome / "Logs" / "Brevant" / "service.log";

        BrevantTest::TcpEchoServer target;
        BrevantTest::LoopbackHttpServer discovery;
        discovery.redirectTo(target.host(), target.port());
        const std::uint16_t listenPort = freeLoopbackPort();

        ForwarderConfig config = ForwarderConfig::defaults();
        config.autoStart = true;
        config.listenPort = listenPort;
        config.recentListenPorts = {listenPort};
        config.discoveryURL = *BrevantCore::Url::parse(discovery.url("/dynamic-port"));
        // Has to be on disk before the launch, because auto start acts on what quorel loads then.
        BrevantCore::ConfigStore(configFile).save(config);

        QProcess quorel;
        // Starts from the inherited environment, so PATH and the like survive; the entries below
        // replace the user's own folders.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
        environment.insert("XDG_STATE_HOME", QString::fromStdString(stateHome.string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        quorel.setProcessEnvironment(environment);
        quorel.setProcessChannelMode(QProcess::ForwardedChannels);
        quorel.start(QStringLiteral(QUOREL_BINARY), {});
        QVERIFY2(quorel.waitForStarted(10000), qPrintable(quorel.errorString()));

        // From "socat started [PID=4711]" the group captures 4711.
        const QRegularExpression started(QStringLiteral("socat started \\[PID=(\\d+)\\]"));
        QRegularExpressionMatch match;
        const bool running = QTest::qWaitFor(
            [&] {
                // The log line comes first and gives the PID; the port is tried only after it
                // matches. The match is stored outside the lambda, because the PID is needed
                // afterwards.
                match = started.match(QString::fromStdString(readFile(logFile)));
                return match.hasMatch() && accepts(listenPort);
            },
            20000);
        const std::string log = readFile(logFile);
        QVERIFY2(running, log.c_str());
        const int socatPid = match.captured(1).toInt();
        QVERIFY(BrevantTest::SystemTools::isProcessAlive(socatPid));
        QVERIFY2(log.find("Configuration loaded") != std::string::npos, log.c_str());
        QVERIFY2(log.find("Auto start enabled: starting forwarding service") != std::string::npos,
                 log.c_str());

        // The discovered target was stored.
        const ForwarderConfig saved = BrevantCore::ConfigStore(configFile).load();
        QVERIFY(saved.target.has_value());
        QCOMPARE(QString::fromStdString(saved.target->host()), QString::fromStdString(target.host()));
        QCOMPARE(saved.target->port(), std::int64_t(target.port()));

        {
            // The block closes the client before the signal is sent. The 19 bytes, three of them
            // control characters, must come back unchanged through socat and the echo server.
            BrevantTest::TcpClient client("127.0.0.1", listenPort);
            const std::string payload = "iscsi login pdu \x01\x02\x03";
            client.send(payload);
            QCOMPARE(QString::fromStdString(client.receive(payload.size())), QString::fromStdString(payload));
        }

        QCOMPARE(::kill(pid_t(quorel.processId()), signalNumber), 0);
        QVERIFY(quorel.waitForFinished(20000));
        // A process killed by an unhandled signal would report CrashExit, so a normal exit with
        // code 0 shows that quorel caught the signal and shut down itself.
        QCOMPARE(quorel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quorel.exitCode(), 0);
        // Polled, since socat may outlast quorel for a moment.
        QVERIFY(QTest::qWaitFor([&] { return !BrevantTest::SystemTools::isProcessAlive(socatPid); }, 10000));
        QVERIFY(!accepts(listenPort));
        // Read again after the exit, so that lines written during shutdown are included.
        const std::string finalLog = readFile(logFile);
        QVERIFY2(finalLog.find("socat stopped") != std::string::npos, finalLog.c_str());
    }
};

QUOREL_APP_TEST_MAIN(QuorelEndToEndTest)
#include "QuorelEndToEndTest.moc"
