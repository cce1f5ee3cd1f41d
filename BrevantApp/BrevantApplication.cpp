#include "BrevantApp/BrevantApplication.h"

#include "BrevantApp/AppWindowPresenter.h"
#include "BrevantApp/MainWindow.h"
#include "BrevantApp/SingleInstance.h"
#include "BrevantApp/TrayHostWatcher.h"
#include "BrevantApp/Views/MenuBarView.h"

#include <csignal>

namespace BrevantApp {

BrevantApplication::BrevantApplication(SingleInstance* instance, QObject* parent)
    : QObject(parent), signalWatcher_(std::make_unique<UnixSignalWatcher>(
                           std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP})),
      viewModel_(std::make_unique<AppViewModel>())
{
    connect(signalWatcher_.get(), &UnixSignalWatcher::signalReceived, viewModel_.get(),
            &AppViewModel::quitApplication);

    window_ = std::make_unique<MainWindow>(*viewModel_);
    menuBar_ = std::make_unique<MenuBarView>(
        *viewModel_, [this] { showMainWindow(); }, [this] { viewModel_->quitApplication(); });
    trayHostWatcher_ = std::make_unique<TrayHostWatcher>();
    connect(trayHostWatcher_.get(), &TrayHostWatcher::trayHostAvailable, menuBar_.get(), &MenuBarView::show);
    trayHostWatcher_->start();

    if (instance) {
        connect(instance, &SingleInstance::activationRequested, this, &BrevantApplication::showMainWindow);
    }
    window_->show();
}

BrevantApplication::~BrevantApplication() = default;

void BrevantApplication::showMainWindow(const QString& activationToken)
{
    AppWindowPresenter::showMainWindow([this] { window_->show(); }, activationToken);
}

} // namespace BrevantApp
