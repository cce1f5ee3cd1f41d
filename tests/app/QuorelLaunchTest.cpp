#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

// The real quorel in a home of its own, offscreen; every process it starts here is ended
// by its pid when the test ends.
class QuorelHome {
public:
    QuorelHome()
    {
        for (const char* name : {"config", "state", "runtime"}) {
            QDir(folder_.path()).mkpath(QString::fromLatin1(name));
        }
        QFile::setPermissions(runtime(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~QuorelHome()
    {
        for (const auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                ::kill(pid_t(process->processId()), SIGKILL);
                process->waitForFinished(5000);
            }
        }
    }

    QString runtime() const { return folder_.filePath("runtime"); }
    QString log() const
    {
        QFile file(folder_.filePath("state/Logs/Brevant/service.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int loads() const { return int(log().count(QStringLiteral("] Configuration loaded\n"))); }

    QProcess& launch()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder_.path());
        environment.insert("XDG_CONFIG_HOME", folder_.filePath("config"));
        environment.insert("XDG_STATE_HOME", folder_.filePath("state"));
        environment.insert("XDG_RUNTIME_DIR", runtime());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(QUOREL_BINARY), {});
        if (!process->waitForStarted(10000)) {
            qFatal("quorel did not start: %s", qPrintable(process->errorString()));
        }
        processes_.push_back(std::move(process));
        return *processes_.back();
    }

    // Running once it has loaded its configuration (that many times in all) and listens
    // for later launches.
    bool waitUntilRunning(int expectedLoads) const
    {
        return QTest::qWaitFor(
            [&] { return loads() == expectedLoads && QFile::exists(runtime() + "/quorel.socket"); }, 20000);
    }

private:
    QTemporaryDir folder_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

bool endsWithZero(QProcess& process, int timeoutMs)
{
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

// One Quorel per user with the real binary: a later launch ends at once and leaves the
// first running; a killed instance's lock and socket do not keep the next one out.
class QuorelLaunchTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondLaunchHandsOverAndEnds_data()
    {
        QTest::addColumn<int>("laterLaunches");
        QTest::newRow("one later launch") << 1;
        QTest::newRow("three later launches") << 3;
    }
    void aSecondLaunchHandsOverAndEnds()
    {
        QFETCH(int, laterLaunches);
        QuorelHome home;
        QProcess& first = home.launch();
        QVERIFY2(home.waitUntilRunning(1), qPrintable(home.log()));
        struct stat socket {};
        QCOMPARE(::lstat(QFile::encodeName(home.runtime() + "/quorel.socket").constData(), &socket), 0);
        QCOMPARE(socket.st_mode & 0077, mode_t(0));

        for (int launch = 0; launch < laterLaunches; ++launch) {
            QProcess& later = home.launch();
            QVERIFY2(endsWithZero(later, 10000), qPrintable(home.log()));
        }
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(home.loads(), 1);

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(endsWithZero(first, 20000));
        QVERIFY(!QFile::exists(home.runtime() + "/quorel.socket"));
    }

    void aKilledInstanceIsTakenOver()
    {
        QuorelHome home;
        QProcess& killed = home.launch();
        QVERIFY2(home.waitUntilRunning(1), qPrintable(home.log()));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(10000));
        // What a crash leaves behind.
        QVERIFY(QFile::exists(home.runtime() + "/quorel.lock"));
        QVERIFY(QFile::exists(home.runtime() + "/quorel.socket"));

        QProcess& next = home.launch();
        QVERIFY2(home.waitUntilRunning(2), qPrintable(home.log()));
        QCOMPARE(next.state(), QProcess::Running);
        // And it answers later launches itself.
        QProcess& later = home.launch();
        QVERIFY2(endsWithZero(later, 10000), qPrintable(home.log()));
        QCOMPARE(next.state(), QProcess::Running);
        QCOMPARE(home.loads(), 2);

        ::kill(pid_t(next.processId()), SIGTERM);
        QVERIFY(endsWithZero(next, 20000));
    }
};

QUOREL_APP_TEST_MAIN(QuorelLaunchTest)
#include "QuorelLaunchTest.moc"
