#include "BrevantApp/BrevantApplication.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/AppWindowPresenter.h"
#include "BrevantApp/Control/InstanceCommands.h"
#include "BrevantApp/Control/SingleInstance.h"
#include "BrevantApp/MainWindow.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/TrayHostWatcher.h"
#include "BrevantApp/Views/MenuBarView.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"

namespace BrevantApp {

BrevantApplication::BrevantApplication(std::unique_ptr<ServiceRuntime> service,
                                       std::shared_ptr<BrevantCore::LaunchAgentManager> launchAgentManager,
                                       SingleInstance* instance, Options options, QObject* parent)
    : QObject(parent), service_(std::move(service)),
      viewModel_(std::make_unique<AppViewModel>(*service_, std::move(launchAgentManager)))
{
    menuBar_ = std::make_unique<MenuBarView>(
        *viewModel_, [this] { showMainWindow(); }, [this] { viewModel_->quitApplication(); });
    menuBar_->setClickAction([this] { toggleMainWindow(); });
    trayHostWatcher_ = std::make_unique<TrayHostWatcher>();
    connect(trayHostWatcher_.get(), &TrayHostWatcher::trayHostAvailable, menuBar_.get(), &MenuBarView::show);
    connect(trayHostWatcher_.get(), &TrayHostWatcher::trayHostAvailable, &trayHostGrace_, &QTimer::stop);

    if (instance) {
        connect(instance, &SingleInstance::activationRequested, this, &BrevantApplication::showMainWindow);
        commands_ = std::make_unique<InstanceCommands>(InstanceCommands::actionsFor(
            [model = viewModel_.get()](ServiceActions::Action action, InstanceCommands::Done done) {
                model->runServiceAction(action, std::move(done));
            },
            [model = viewModel_.get()] { model->quitApplication(); }, *service_));
        instance->setCommandHandler(commands_->handler());
        instance->setQuittingCheck([this] { return service_->actions().isQuitting(); });
    }

    // A click on a notification opens the window; 重试 on a failure tries what failed again:
    // a start when forwarding failed, else a check.
    service_->setNotificationActionHandler([this](NotificationAction action, const QString& token) {
        if (action == NotificationAction::open) {
            showMainWindow(token);
        } else if (viewModel_->state().status() == BrevantCore::ServiceStatus::failed) {
            viewModel_->startService();
        } else {
            viewModel_->checkNow();
        }
    });

    // Never unreachable: hidden with no tray to show the icon in, the window comes up after
    // all, once a tray host starting at the same login has had its chance.
    trayHostGrace_.setSingleShot(true);
    trayHostGrace_.setInterval(options.trayHostGrace);
    connect(&trayHostGrace_, &QTimer::timeout, this, [this] { mainWindow().show(); });
    if (options.hidden) {
        trayHostGrace_.start();
    }
    trayHostWatcher_->start();
    if (!options.hidden) {
        mainWindow().show();
    }
    service_->start();
}

BrevantApplication::~BrevantApplication() = default;

MainWindow& BrevantApplication::mainWindow()
{
    if (!window_) {
        window_ = std::make_unique<MainWindow>(*viewModel_);
    }
    return *window_;
}

void BrevantApplication::toggleMainWindow()
{
    // Hidden only when the user can see it in front; a window behind others or minimised
    // comes forward instead, which is what the click was for.
    if (window_ && window_->isVisible() && !window_->isMinimized() && window_->isActiveWindow()) {
        window_->hide();
        return;
    }
    showMainWindow();
}

void BrevantApplication::showMainWindow(const QString& activationToken)
{
    AppWindowPresenter::showMainWindow(mainWindow(), activationToken);
}

} // namespace BrevantApp
