#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace BrevantCore {
class LaunchAgentManager;
} // namespace BrevantCore

namespace BrevantApp {

class AppViewModel;
class InstanceCommands;
class MainWindow;
class MenuBarView;
class ServiceRuntime;
class SingleInstance;
class TrayHostWatcher;

// The running application with its window: the service runtime it is given (which stops the
// forwarder on SIGTERM, SIGINT and SIGHUP), the model the views bind to, the main window and
// the tray icon. Quitting goes through the service's actions, whether the user asks, the
// session sends a signal or `quorel quit` does, so that the forwarder is stopped before the
// process ends. The window and its pages are built when first shown, so an
// instance started hidden costs no more than its tray icon. Without a tray host it runs all
// the same: the window is shown (even when started hidden, once the host has had a moment
// to appear) and a later launch of Quorel brings it back.
class BrevantApplication : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Start in the tray without showing the window.
        bool hidden = false;
        // How long a hidden start waits for a tray host before it shows the window.
        std::chrono::milliseconds trayHostGrace = std::chrono::seconds(3);
    };

    // instance: the claimed single-instance guard (its commands are answered here), or null.
    // Starts the service's start-up sequence.
    BrevantApplication(std::unique_ptr<ServiceRuntime> service,
                       std::shared_ptr<BrevantCore::LaunchAgentManager> launchAgentManager,
                       SingleInstance* instance, Options options, QObject* parent = nullptr);
    ~BrevantApplication() override;

    AppViewModel& viewModel() { return *viewModel_; }
    // The main window, built now if it has not been shown yet.
    MainWindow& mainWindow();
    bool hasMainWindow() const { return window_ != nullptr; }
    MenuBarView& menuBar() { return *menuBar_; }

    // Shows, un-minimises and raises the main window. The token is a second launch's
    // activation token, empty otherwise.
    void showMainWindow(const QString& activationToken = {});
    // The tray icon's click: hides the window the user has in front, shows it otherwise.
    void toggleMainWindow();

private:
    std::unique_ptr<ServiceRuntime> service_;
    std::unique_ptr<AppViewModel> viewModel_;
    std::unique_ptr<InstanceCommands> commands_;
    // The views refer to the model, so they go first.
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<MenuBarView> menuBar_;
    std::unique_ptr<TrayHostWatcher> trayHostWatcher_;
    QTimer trayHostGrace_;
};

} // namespace BrevantApp
