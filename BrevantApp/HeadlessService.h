#pragma once

#include <QObject>
#include <memory>

namespace BrevantApp {

class InstanceCommands;
class ServiceManagerReporter;
class ServiceRuntime;
class SingleInstance;

// `quorel --headless`: the forwarding service without window and tray, for a machine
// without a desktop session or a systemd user unit. It starts the service runtime it is
// given (load the configuration, start forwarding when auto start is on, the health
// monitor, the service log) and answers the control commands; SIGTERM, SIGINT and SIGHUP
// stop the forwarder and end it, as quitting the tray application does. Needs only a
// QCoreApplication. Under a service manager that listens (NOTIFY_SOCKET), it is told
// when the service is ready, how it is, that it still makes progress and when it stops.
class HeadlessService : public QObject {
    Q_OBJECT

public:
    // instance: the claimed single-instance guard; show is refused there (there is no window).
    HeadlessService(std::unique_ptr<ServiceRuntime> service, SingleInstance& instance,
                    QObject* parent = nullptr);
    ~HeadlessService() override;

private:
    std::unique_ptr<ServiceRuntime> service_;
    std::unique_ptr<InstanceCommands> commands_;
    std::unique_ptr<ServiceManagerReporter> serviceManager_;
};

} // namespace BrevantApp
