/*
 * Runs a dbus-daemon of its own for tests, listening in a temporary folder, so that they stay off
 * the user's session bus. The constructor writes the configuration, starts the daemon and reads
 * the address it prints; when a step fails, it stores a message in error_ and returns early
 * without throwing. Connections are opened by name on that address and recorded, so that the
 * destructor can drop them before it ends the daemon.
 */
#include "app/PrivateSessionBus.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace BrevantAppTest {

PrivateSessionBus::PrivateSessionBus()
{
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write ") + config;
        return;
    }
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
            .arg(folder_.path())
            .toUtf8());
    // Flushes the configuration to disk before the daemon reads it.
    file.close();

    // The daemon ends with the test process also when that ends without running this
    // object's destructor (a crash, an abort of the sanitizers, a kill at ctest's time-out);
    // else it would live on, orphaned, long after its test. A test that ended before the
    // request took effect is seen by the changed parent.
    const pid_t testProcess = getpid();
    // Runs in the child between fork and exec, where only simple system calls are allowed. _exit()
    // skips the exit handlers and buffers copied from the test process.
    daemon_.setChildProcessModifier([testProcess] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != testProcess) {
            _exit(127);
        }
    });
    // With --nofork the daemon stays the direct child of QProcess, which the state checks,
    // terminate() and the death signal rely on. The address goes to descriptor 1, standard output.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return;
    }
    // One deadline spans all reads, since the address line may arrive in pieces. The loop also
    // ends when the daemon exits.
    const QDeadlineTimer deadline(10000);
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired() && daemon_.state() == QProcess::Running) {
        // At least 1 ms, as the time may run out between the loop's check and this call.
        daemon_.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        output += daemon_.readAllStandardOutput();
    }
    if (!output.contains('\n')) {
        error_ = QStringLiteral("dbus-daemon printed no address: ") +
                 QString::fromLocal8Bit(daemon_.readAllStandardError());
        return;
    }
    address_ = QString::fromUtf8(output.left(output.indexOf('\n'))).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString& name : connections_) {
        QDBusConnection::disconnectFromBus(name);
    }
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // A daemon that ignores the polite request for five seconds is killed, then waited for, so
        // that QProcess is not destroyed with a running child.
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& name) const
{
    // Recorded before connecting, so a failed attempt is cleaned up too. Names must differ: Qt
    // returns the existing connection for a name already in use.
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace BrevantAppTest
