#pragma once

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/UnixSignalWatcher.h"

#include <QObject>
#include <memory>

namespace BrevantApp {

class MainWindow;
class MenuBarView;
class SingleInstance;
class TrayHostWatcher;

// The running application: owns the one model for the life of the process, its main
// window and its tray icon, and quits through the model, whether the user asks or the
// session sends SIGTERM, SIGINT or SIGHUP, so that the forwarder is stopped before the
// process ends. Without a tray host it runs all the same: the window is shown at launch and
// a later launch of Quorel brings it back (through instance's activation requests).
class BrevantApplication : public QObject {
    Q_OBJECT

public:
    // instance: the claimed single-instance guard, or null when running unguarded.
    explicit BrevantApplication(SingleInstance* instance = nullptr, QObject* parent = nullptr);
    ~BrevantApplication() override;

    AppViewModel& viewModel() { return *viewModel_; }
    MainWindow& mainWindow() { return *window_; }
    MenuBarView& menuBar() { return *menuBar_; }

    // Shows, un-minimises and raises the main window.
    // The token is a second launch's activation token, empty otherwise.
    void showMainWindow(const QString& activationToken = {});

private:
    // Before the model: a signal during start-up already quits properly.
    std::unique_ptr<UnixSignalWatcher> signalWatcher_;
    std::unique_ptr<AppViewModel> viewModel_;
    // The views refer to the model, so they go first.
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<MenuBarView> menuBar_;
    std::unique_ptr<TrayHostWatcher> trayHostWatcher_;
};

} // namespace BrevantApp
