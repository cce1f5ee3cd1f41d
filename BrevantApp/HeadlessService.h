#pragma once

#include <QObject>
#include <memory>

namespace BrevantApp {

class AppViewModel;
class InstanceCommands;
class SingleInstance;
class UnixSignalWatcher;

// `quorel --headless`: the forwarding service without window and tray, for a machine
// without a desktop session or a systemd user unit. It loads the configuration, starts
// forwarding when auto start is on, runs the health monitor, writes the service log and
// answers the control commands; SIGTERM, SIGINT and SIGHUP stop the forwarder and end it,
// as quitting the tray application does. Needs only a QCoreApplication.
class HeadlessService : public QObject {
    Q_OBJECT

public:
    // instance: the claimed single-instance guard; show is refused there (there is no window).
    explicit HeadlessService(SingleInstance& instance, QObject* parent = nullptr);
    ~HeadlessService() override;

    AppViewModel& viewModel() { return *viewModel_; }

private:
    std::unique_ptr<UnixSignalWatcher> signalWatcher_;
    std::unique_ptr<AppViewModel> viewModel_;
    std::unique_ptr<InstanceCommands> commands_;
};

} // namespace BrevantApp
