#include "BrevantApp/HeadlessService.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/InstanceCommands.h"
#include "BrevantApp/SingleInstance.h"
#include "BrevantApp/UnixSignalWatcher.h"

#include <csignal>

namespace BrevantApp {

HeadlessService::HeadlessService(SingleInstance& instance, QObject* parent)
    : QObject(parent), signalWatcher_(std::make_unique<UnixSignalWatcher>(
                           std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP})),
      viewModel_(std::make_unique<AppViewModel>()),
      commands_(std::make_unique<InstanceCommands>(InstanceCommands::actionsFor(*viewModel_)))
{
    connect(signalWatcher_.get(), &UnixSignalWatcher::signalReceived, viewModel_.get(),
            &AppViewModel::quitApplication);
    instance.setShowsWindow(false);
    instance.setCommandHandler(commands_->handler());
}

HeadlessService::~HeadlessService() = default;

} // namespace BrevantApp
