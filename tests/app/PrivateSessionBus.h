#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace BrevantAppTest {

// A D-Bus session bus of the test's own: a dbus-daemon started on a socket in a temporary
// folder, with no activatable services, so nothing of the desktop's answers on it and
// nothing the test does reaches the user's session. Stopped (by its own pid) when destroyed.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // What went wrong when the bus could not be started.
    QString error() const { return error_; }
    // A new connection to the bus under a name of the test's choosing.
    QDBusConnection connect(const QString& name) const;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString error_;
    mutable QStringList connections_;
};

} // namespace BrevantAppTest
