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
        for (const char* name : {"config", "state", "runtime", "tmp"}) {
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
    QString tmp() const { return folder_.filePath("tmp"); }
    QString log() const
    {
        QFile file(folder_.filePath("state/Logs/Brevant/service.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int loads() const { return int(log().count(QStringLiteral("] Configuration loaded\n"))); }

    QString lockFolder() const { return folder_.filePath("config/Brevant"); }
    // The socket the running instance recorded next to its lock.
    QString socket() const
    {
        QFile record(lockFolder() + "/quorel.instance");
        return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll().trimmed()) : QString();
    }

    // runtimeFolder: XDG_RUNTIME_DIR for this launch; a null string unsets it.
    QProcess& launch(const QStringList& arguments = {},
                     const QString& runtimeFolder = QStringLiteral("default"))
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder_.path());
        environment.insert("XDG_CONFIG_HOME", folder_.filePath("config"));
        environment.insert("XDG_STATE_HOME", folder_.filePath("state"));
        if (runtimeFolder.isNull()) {
            environment.remove("XDG_RUNTIME_DIR");
        } else {
            environment.insert("XDG_RUNTIME_DIR", runtimeFolder == "default" ? runtime() : runtimeFolder);
        }
        environment.insert("TMPDIR", folder_.filePath("tmp"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(QUOREL_BINARY), arguments);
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
            [&] { return loads() == expectedLoads && !socket().isEmpty() && QFile::exists(socket()); },
            20000);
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

// One Quorel per user with the real binary, for later launches in environments other than
// the first one's. A plain later launch, and a killed instance taken over, are end-to-end
// scenarios in tests/e2e (Shell, Faults).
class QuorelLaunchTest : public QObject {
    Q_OBJECT

private slots:
    // The guard holds whatever the environment of the later launch: another runtime folder,
    // none at all, or a squatted /tmp fallback; a desktop launch hands over, a headless one
    // refuses to become a second service.
    void laterLaunchesInOtherEnvironmentsMeetTheSameInstance_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("another XDG_RUNTIME_DIR, desktop") << "other" << QStringList{} << 0;
        QTest::newRow("another XDG_RUNTIME_DIR, headless") << "other" << QStringList{"--headless"} << 1;
        QTest::newRow("no XDG_RUNTIME_DIR, desktop") << "unset" << QStringList{} << 0;
        // Hidden (the autostart entry): it meets the instance but never asks for its window.
        QTest::newRow("no XDG_RUNTIME_DIR, hidden") << "unset" << QStringList{"--hidden"} << 1;
    }
    void laterLaunchesInOtherEnvironmentsMeetTheSameInstance()
    {
        QFETCH(QString, runtime);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QuorelHome home;
        QTemporaryDir other;
        QProcess& first = home.launch();
        QVERIFY2(home.waitUntilRunning(1), qPrintable(home.log()));

        QProcess& later = home.launch(arguments, runtime == "other" ? other.path() : QString());
        QVERIFY(later.waitForFinished(15000));
        QCOMPARE(later.exitCode(), exitCode);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(home.loads(), 1);
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(endsWithZero(first, 20000));
    }

    // Started with no private runtime folder at all, and the /tmp fallback taken by another
    // user first: the instance is still guarded and still reachable.
    void aSquattedTmpFallbackLeavesTheGuardInPlace()
    {
        if (::geteuid() != 0) {
            QSKIP("only root can make a folder that belongs to another user");
        }
        QuorelHome home;
        const QString squatted = home.tmp() + QStringLiteral("/quorel-%1").arg(::geteuid());
        QVERIFY(QDir().mkdir(squatted));
        QCOMPARE(::chown(QFile::encodeName(squatted).constData(), 65534, 65534), 0);
        QProcess& first = home.launch({}, QString());
        QVERIFY2(home.waitUntilRunning(1), qPrintable(home.log()));
        QVERIFY(!home.socket().startsWith(squatted));
        QProcess& later = home.launch({}, QString());
        QVERIFY(endsWithZero(later, 15000));
        QCOMPARE(home.loads(), 1);
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(endsWithZero(first, 20000));
    }
};

QUOREL_APP_TEST_MAIN(QuorelLaunchTest)
#include "QuorelLaunchTest.moc"
