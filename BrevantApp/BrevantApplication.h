#pragma once

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/UnixSignalWatcher.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace BrevantApp {

class InstanceCommands;
class MainWindow;
class MenuBarView;
class SingleInstance;
class TrayHostWatcher;

// The running application: owns the one model for the life of the process, its main
// window and its tray icon, and quits through the model, whether the user asks, the session
// sends SIGTERM, SIGINT or SIGHUP, or `quorel quit` does, so that the forwarder is stopped
// before the process ends. The window and its pages are built when first shown, so an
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
    explicit BrevantApplication(SingleInstance* instance = nullptr, QObject* parent = nullptr);
    BrevantApplication(SingleInstance* instance, Options options, QObject* parent = nullptr);
    ~BrevantApplication() override;

    AppViewModel& viewModel() { return *viewModel_; }
    // The main window, built now if it has not been shown yet.
    MainWindow& mainWindow();
    bool hasMainWindow() const { return window_ != nullptr; }
    MenuBarView& menuBar() { return *menuBar_; }

    // Shows, un-minimises and raises the main window. The token is a second launch's
    // activation token, empty otherwise.
    void showMainWindow(const QString& activationToken = {});

private:
    // Before the model: a signal during start-up already quits properly.
    std::unique_ptr<UnixSignalWatcher> signalWatcher_;
    std::unique_ptr<AppViewModel> viewModel_;
    std::unique_ptr<InstanceCommands> commands_;
    // The views refer to the model, so they go first.
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<MenuBarView> menuBar_;
    std::unique_ptr<TrayHostWatcher> trayHostWatcher_;
    QTimer trayHostGrace_;
};

} // namespace BrevantApp
