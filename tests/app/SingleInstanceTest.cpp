#include "TestEnvironment.h"

#include "BrevantApp/Control/SingleInstance.h"
#include "BrevantApp/Control/UserRuntimeDirectory.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using BrevantApp::SingleInstance;
using BrevantApp::UserRuntimeDirectory;
using Outcome = BrevantApp::SingleInstance::Outcome;

Q_DECLARE_METATYPE(Outcome)

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// A socket file as a killed process leaves it: bound, and nobody listening.
bool bindWithoutListening(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// A later launch's claim, made on a thread of its own while this one keeps serving the
// first instance's socket (two processes in real life).
Outcome claimWhileServing(SingleInstance& later, bool askToShow = true)
{
    auto claimed =
        std::async(std::launch::async, [&] { return later.claim(std::chrono::seconds(3), askToShow); });
    while (claimed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return claimed.get();
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value, bool unset = false)
        : name_(name), old_(qgetenv(name)), hadValue_(qEnvironmentVariableIsSet(name))
    {
        unset ? qunsetenv(name) : qputenv(name, value);
    }
    ~ScopedEnvironment() { hadValue_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    QByteArray old_;
    bool hadValue_;
};

} // namespace

// Where the instance lock lives and how a second claim hands over to the first; the real
// binary's launches are in QuorelLaunchTest.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void choosesAPrivateRuntimeFolder_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("private XDG_RUNTIME_DIR") << "private" << true;
        QTest::newRow("group-writable XDG_RUNTIME_DIR") << "group-writable" << false;
        QTest::newRow("world-writable XDG_RUNTIME_DIR") << "world-writable" << false;
        QTest::newRow("XDG_RUNTIME_DIR owned by another user") << "foreign" << false;
        QTest::newRow("XDG_RUNTIME_DIR is a file") << "file" << false;
        QTest::newRow("XDG_RUNTIME_DIR missing") << "missing" << false;
        QTest::newRow("XDG_RUNTIME_DIR unset") << "unset" << false;
    }
    void choosesAPrivateRuntimeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, usesRuntime);
        QTemporaryDir root;
        const QString folder = root.filePath("runtime");
        if (runtime == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (runtime != "missing" && runtime != "unset") {
            QVERIFY(QDir().mkdir(folder));
            const mode_t mode = runtime == "group-writable"   ? 0770
                                : runtime == "world-writable" ? 0777
                                                              : 0700;
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        }
        if (runtime == "foreign") {
            if (::geteuid() != 0) {
                QSKIP("only root can give a folder to another user");
            }
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        // The fallback goes to the temporary folder, here one of this test's own.
        ScopedEnvironment tmp("TMPDIR", QFile::encodeName(root.filePath("tmp")));
        QVERIFY(QDir().mkdir(root.filePath("tmp")));
        ScopedEnvironment xdg("XDG_RUNTIME_DIR", QFile::encodeName(folder), runtime == "unset");

        const QString chosen = UserRuntimeDirectory::path();
        const QString fallback = root.filePath("tmp") + QStringLiteral("/quorel-%1").arg(::geteuid());
        QCOMPARE(chosen, usesRuntime ? folder : fallback);
        QCOMPARE(modeOf(chosen) & 0777, mode_t(0700));
    }

    void theFallbackFolderIsNeverAnotherOne_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ours, readable by others: closed and used") << "open" << true;
        QTest::newRow("a symbolic link") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void theFallbackFolderIsNeverAnotherOne()
    {
        QFETCH(QString, existing);
        QFETCH(bool, accepted);
        QTemporaryDir root;
        ScopedEnvironment tmp("TMPDIR", QFile::encodeName(root.path()));
        const QString path = root.filePath(QStringLiteral("quorel-%1").arg(::geteuid()));
        if (existing == "open") {
            QVERIFY(QDir().mkdir(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        } else if (existing == "link") {
            QVERIFY(QDir().mkdir(root.filePath("elsewhere")));
            QVERIFY(QFile::link(root.filePath("elsewhere"), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(UserRuntimeDirectory::fallbackPath(), accepted ? path : QString());
        if (accepted) {
            QCOMPARE(modeOf(path) & 0777, mode_t(0700));
        }
    }

    void aSecondClaimHandsOverToTheFirst()
    {
        QTemporaryDir folder;
        SingleInstance first(folder.path(), {});
        QCOMPARE(first.claim(), Outcome::primary);
        QCOMPARE(modeOf(first.serverPath()) & 0077, mode_t(0));
        QVERIFY(S_ISSOCK(modeOf(first.serverPath())));
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second(folder.path(), {});
        QCOMPARE(claimWhileServing(second), Outcome::handedOver);
        // The instance answers once it has emitted.
        QVERIFY(!activations.isEmpty());
        QCOMPARE(activations.count(), 1);

        SingleInstance third(folder.path(), {});
        QCOMPARE(claimWhileServing(third), Outcome::handedOver);
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 2, 5000);
    }

    // The launcher's activation token travels with the hand-over, so the running instance
    // can raise its window on Wayland; what is not a token never reaches the window.
    void theHandOverCarriesTheActivationToken_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<QString>("received");
        QTest::newRow("a token") << QByteArray("kwin-4711_abc") << false << "kwin-4711_abc";
        QTest::newRow("no token") << QByteArray() << true << "";
        QTest::newRow("an empty token") << QByteArray() << false << "";
        QTest::newRow("a token with a space") << QByteArray("two words") << false << "";
        QTest::newRow("a token with a control byte") << QByteArray("a\x01b") << false << "";
        QTest::newRow("a long token") << QByteArray(400, 'x') << false << QString(400, 'x');
        QTest::newRow("a token too long") << QByteArray(5000, 'x') << false << "";
    }
    void theHandOverCarriesTheActivationToken()
    {
        QFETCH(QByteArray, token);
        QFETCH(bool, unset);
        QFETCH(QString, received);
        QTemporaryDir folder;
        SingleInstance first(folder.path(), {});
        QCOMPARE(first.claim(), Outcome::primary);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        ScopedEnvironment launcherToken("XDG_ACTIVATION_TOKEN", token, unset);
        SingleInstance second(folder.path(), {});
        QCOMPARE(claimWhileServing(second), Outcome::handedOver);
        // The instance answers once it has emitted.
        QVERIFY(!activations.isEmpty());
        QCOMPARE(activations.count(), 1);
        QCOMPARE(activations.at(0).at(0).toString(), received);
    }

    // Two launches that share the configuration are one instance, whatever their runtime
    // folders: the second finds the first through the record next to the lock.
    void anotherRuntimeFolderStillFindsTheInstance()
    {
        QTemporaryDir folder;
        QTemporaryDir firstRuntime;
        QTemporaryDir secondRuntime;
        SingleInstance first(folder.path(), firstRuntime.path());
        QCOMPARE(first.claim(), Outcome::primary);
        QVERIFY(first.serverPath().startsWith(firstRuntime.path()));
        QCOMPARE(SingleInstance::recordedSocketPath(folder.path()), first.serverPath());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second(folder.path(), secondRuntime.path());
        QCOMPARE(claimWhileServing(second), Outcome::handedOver);
        // The instance answers once it has emitted.
        QVERIFY(!activations.isEmpty());
        SingleInstance headless(folder.path(), secondRuntime.path());
        QCOMPARE(claimWhileServing(headless, false), Outcome::alreadyRunning);
    }

    // A runtime folder too deep for a socket path (108 bytes) leaves the socket in the
    // lock folder, still found through the record.
    void aRuntimeFolderTooDeepForASocketFallsBackToTheLockFolder()
    {
        QTemporaryDir folder;
        QTemporaryDir runtime;
        const QString deep = runtime.filePath(QString(120, 'd'));
        QVERIFY(QDir().mkdir(deep));
        SingleInstance first(folder.path(), deep);
        QCOMPARE(first.claim(), Outcome::primary);
        QVERIFY(first.serverPath().startsWith(folder.path()));
        QCOMPARE(SingleInstance::recordedSocketPath(folder.path()), first.serverPath());
        SingleInstance second(folder.path(), deep);
        QCOMPARE(claimWhileServing(second), Outcome::handedOver);
    }

    void aLeftoverSocketIsReplaced()
    {
        QTemporaryDir folder;
        QTemporaryDir runtime;
        // What a killed instance leaves: its record, and its socket with nobody listening.
        const QString leftover = runtime.filePath("quorel-1.socket");
        QVERIFY(bindWithoutListening(leftover));
        {
            QFile record(folder.filePath(SingleInstance::recordFileName()));
            QVERIFY(record.open(QIODevice::WriteOnly));
            record.write(QFile::encodeName(leftover) + "\n");
        }
        SingleInstance first(folder.path(), runtime.path());
        QCOMPARE(first.claim(), Outcome::primary);
        QVERIFY(S_ISSOCK(modeOf(first.serverPath())));
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(SingleInstance::recordedSocketPath(folder.path()), first.serverPath());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        SingleInstance second(folder.path(), runtime.path());
        QCOMPARE(claimWhileServing(second), Outcome::handedOver);
        // The instance answers once it has emitted.
        QVERIFY(!activations.isEmpty());
    }

    void anEndedInstanceLeavesTheLockFree()
    {
        QTemporaryDir folder;
        QString socket;
        {
            SingleInstance first(folder.path(), {});
            QCOMPARE(first.claim(), Outcome::primary);
            socket = first.serverPath();
            QVERIFY(QFile::exists(socket));
        }
        QVERIFY(!QFile::exists(socket));
        QVERIFY(!QFile::exists(folder.filePath(SingleInstance::recordFileName())));
        SingleInstance next(folder.path(), {});
        QCOMPARE(next.claim(), Outcome::primary);
    }

    void aHolderThatNeverAnswersIsReported()
    {
        QTemporaryDir folder;
        // Holds the lock but does not listen, like an instance that hangs.
        QLockFile held(folder.filePath("quorel.lock"));
        QVERIFY(held.tryLock(0));
        SingleInstance late(folder.path(), {});
        QCOMPARE(late.claim(std::chrono::milliseconds(300)), Outcome::unreachable);
    }

    // Whatever sits at the lock's or the record's name, claiming never waits on it (a FIFO
    // would block an open or a read for good): what is no lock is taken over, a folder is
    // reported for what it is.
    void oddFilesAtTheInstanceNamesNeverBlock_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a FIFO as the lock") << "quorel.lock"
                                            << "fifo" << Outcome::primary << "";
        QTest::newRow("a link as the lock") << "quorel.lock"
                                            << "link" << Outcome::primary << "";
        QTest::newRow("a dangling link as the lock") << "quorel.lock"
                                                     << "dangling" << Outcome::primary << "";
        QTest::newRow("a folder as the lock") << "quorel.lock"
                                              << "folder" << Outcome::noSafeLock << "is a folder";
        // What a process killed between creating the lock and writing its pid leaves.
        QTest::newRow("an empty lock") << "quorel.lock"
                                       << "empty" << Outcome::primary << "";
        QTest::newRow("a lock naming pid 1") << "quorel.lock"
                                             << "pid 1" << Outcome::primary << "";
        QTest::newRow("a FIFO as the record") << "quorel.instance"
                                              << "fifo" << Outcome::primary << "";
        QTest::newRow("a link as the record") << "quorel.instance"
                                              << "link" << Outcome::primary << "";
    }
    void oddFilesAtTheInstanceNamesNeverBlock()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(Outcome, outcome);
        QFETCH(QString, failure);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString path = folder.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == "empty" || kind == "pid 1") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kind == "empty" ? QByteArray() : QByteArray("1\ninit\nhost\n"));
            file.close();
            // Left there a while ago.
            const timeval old[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
            QCOMPARE(::utimes(native.constData(), old), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else {
            const QString target = elsewhere.filePath("target");
            if (kind == "link") {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("12345\n/some/socket\n");
            }
            QVERIFY(QFile::link(target, path));
        }
        // Nothing here may wait: the record and the lock are read without blocking.
        QCOMPARE(SingleInstance::recordedSocketPath(folder.path()), QString());
        QCOMPARE(SingleInstance::liveLockHolder(folder.path()), std::nullopt);
        SingleInstance instance(folder.path(), {});
        QCOMPARE(instance.claim(std::chrono::milliseconds(300)), outcome);
        if (outcome == Outcome::primary) {
            QCOMPARE(SingleInstance::recordedSocketPath(folder.path()), instance.serverPath());
            QCOMPARE(SingleInstance::liveLockHolder(folder.path()), QCoreApplication::applicationPid());
            QVERIFY(QFileInfo(folder.filePath("quorel.lock")).isFile());
            QVERIFY(!QFileInfo(folder.filePath("quorel.lock")).isSymLink());
        } else {
            QVERIFY2(instance.failureText().contains(failure), qPrintable(instance.failureText()));
            QVERIFY(!instance.failureText().contains("already running"));
        }
    }

    // Its socket file taken away (replaced by a file or a link, its folder removed), the
    // instance listens again under a new name and records it, so a later launch still finds
    // it; the file put in its place is left alone.
    void aSocketTakenAwayIsMadeAgainElsewhere_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("a file") << "file";
        QTest::newRow("a link") << "link";
        QTest::newRow("the runtime folder removed") << "no folder";
    }
    void aSocketTakenAwayIsMadeAgainElsewhere()
    {
        QFETCH(QString, replacement);
        QTemporaryDir folder;
        QTemporaryDir root;
        const QString runtime = root.filePath("runtime");
        QVERIFY(QDir().mkdir(runtime));
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        SingleInstance first(folder.path(), runtime);
        QCOMPARE(first.claim(), Outcome::primary);
        const QString taken = first.serverPath();
        QVERIFY(QFile::remove(taken));
        if (replacement == "file") {
            QVERIFY(QFile(taken).open(QIODevice::WriteOnly));
        } else if (replacement == "link") {
            QVERIFY(QFile::link(root.filePath("elsewhere"), taken));
        } else {
            QVERIFY(QDir(runtime).removeRecursively());
        }
        QTRY_VERIFY_WITH_TIMEOUT(first.serverPath() != taken, 10000);
        QVERIFY(S_ISSOCK(modeOf(first.serverPath())));
        QCOMPARE(SingleInstance::recordedSocketPath(folder.path()), first.serverPath());
        if (replacement == "file") {
            QVERIFY(QFileInfo(taken).isFile());
        }
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        SingleInstance second(folder.path(), runtime);
        QCOMPARE(claimWhileServing(second), Outcome::handedOver);
        QVERIFY(!activations.isEmpty());
    }

    // A launch while the instance quits does not hand over to it: it waits for the lock and
    // takes it once the instance is gone, or says it is still quitting.
    void aLaunchDuringQuitWaitsForTheLock()
    {
        QTemporaryDir folder;
        auto first = std::make_unique<SingleInstance>(folder.path(), QString());
        QCOMPARE(first->claim(), Outcome::primary);
        first->setQuittingCheck([] { return true; });
        QSignalSpy activations(first.get(), &SingleInstance::activationRequested);

        SingleInstance impatient(folder.path(), {});
        auto claimed = std::async(std::launch::async,
                                  [&] { return impatient.claim(std::chrono::milliseconds(300), true); });
        while (claimed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QCOMPARE(claimed.get(), Outcome::unreachable);
        QVERIFY2(impatient.failureText().contains("still quitting"), qPrintable(impatient.failureText()));

        SingleInstance next(folder.path(), {});
        QTimer::singleShot(300, [&first] { first.reset(); });
        QCOMPARE(claimWhileServing(next), Outcome::primary);
        QCOMPARE(activations.count(), 0);
    }

    // Quorel runs when a live Quorel holds the lock: the pid on the lock's first line, alive,
    // running Quorel's executable (a pid reused by another program does not count).
    void theLockHolderIsALiveQuorel_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("holds");
        QTest::newRow("this process") << "self" << true;
        QTest::newRow("a process that is gone") << "gone" << false;
        QTest::newRow("another program") << "other" << false;
        QTest::newRow("no pid") << "garbage" << false;
    }
    void theLockHolderIsALiveQuorel()
    {
        QFETCH(QString, holder);
        QFETCH(bool, holds);
        QTemporaryDir folder;
        qint64 pid = QCoreApplication::applicationPid();
        QProcess other;
        if (holder == "gone" || holder == "other") {
            other.start("/bin/sleep", {holder == "gone" ? "0" : "30"});
            QVERIFY(other.waitForStarted());
            pid = other.processId();
            if (holder == "gone") {
                QVERIFY(other.waitForFinished());
            }
        }
        QFile lock(folder.filePath("quorel.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(holder == "garbage" ? QByteArray("not a pid\n")
                                       : QByteArray::number(pid) + "\nQuorel\nhost\n");
        lock.close();
        QCOMPARE(SingleInstance::liveLockHolder(folder.path()),
                 holds ? std::optional<qint64>(pid) : std::nullopt);
        other.kill();
        other.waitForFinished();
    }

    // What instances killed at start-up leave (half-written records, sockets nobody listens
    // on) goes with the next start; a socket another live instance listens on stays.
    void killedInstancesLeaveNothingBehind()
    {
        QTemporaryDir folder;
        QTemporaryDir runtime;
        // A pid that is surely gone: a child that has ended and been reaped.
        const pid_t gone = ::fork();
        if (gone == 0) {
            ::_exit(0);
        }
        QVERIFY(gone > 0);
        ::waitpid(gone, nullptr, 0);
        const QStringList leftovers = {folder.filePath(".quorel.instance.tmp-Ab12Cd"),
                                       folder.filePath(".quorel.instance.tmp-zz9999")};
        for (const QString& path : leftovers) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString orphan = runtime.filePath(QStringLiteral("quorel-%1.socket").arg(gone));
        const QString movedOrphan = folder.filePath(QStringLiteral("quorel-%1-2.socket").arg(gone));
        QVERIFY(bindWithoutListening(orphan));
        QVERIFY(bindWithoutListening(movedOrphan));
        // Another configuration's instance, alive, in the same runtime folder.
        QTemporaryDir otherConfig;
        SingleInstance other(otherConfig.path(), runtime.path());
        QCOMPARE(other.claim(), Outcome::primary);
        const QString unrelated = folder.filePath("notes.txt");
        QVERIFY(QFile(unrelated).open(QIODevice::WriteOnly));

        SingleInstance instance(folder.path(), runtime.path());
        QCOMPARE(instance.claim(), Outcome::primary);
        for (const QString& path : leftovers + QStringList{orphan, movedOrphan}) {
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        }
        QVERIFY(S_ISSOCK(modeOf(other.serverPath())));
        QVERIFY(QFile::exists(unrelated));
    }

    // A config folder that cannot take the lock says so, not that a service already runs.
    void aReadOnlyFolderSaysWhatIsWrong()
    {
        if (::geteuid() == 0) {
            QSKIP("root writes into a read-only folder all the same");
        }
        QTemporaryDir folder;
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0500), 0);
        SingleInstance instance(folder.path(), {});
        QCOMPARE(instance.claim(), Outcome::noSafeLock);
        QVERIFY2(instance.failureText().contains("not writable"), qPrintable(instance.failureText()));
        ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
    }

    // Without a folder only the user controls there is no guard, and no second service.
    void withoutAPrivateLockFolderItRefusesToRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no folder given") << "none";
        QTest::newRow("a missing folder") << "missing";
        QTest::newRow("a group-writable folder") << "group-writable";
        QTest::newRow("a world-writable folder") << "world-writable";
        QTest::newRow("another user's folder") << "foreign";
    }
    void withoutAPrivateLockFolderItRefusesToRun()
    {
        QFETCH(QString, kind);
        QTemporaryDir root;
        QString folder = root.filePath("Brevant");
        if (kind == "none") {
            folder.clear();
        } else if (kind != "missing") {
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), kind == "group-writable"   ? 0770
                                                                    : kind == "world-writable" ? 0777
                                                                                               : 0700),
                     0);
        }
        if (kind == "foreign") {
            if (::geteuid() != 0) {
                QSKIP("only root can give a folder to another user");
            }
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        SingleInstance instance(folder, root.path());
        QCOMPARE(instance.claim(), Outcome::noSafeLock);
        QVERIFY(!instance.failureText().isEmpty());
        QVERIFY(!QFile::exists(folder + "/quorel.lock"));
    }
};

QUOREL_APP_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
