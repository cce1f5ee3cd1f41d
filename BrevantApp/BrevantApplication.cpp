#include "BrevantApp/BrevantApplication.h"

#include <csignal>

namespace BrevantApp {

BrevantApplication::BrevantApplication(QObject* parent)
    : QObject(parent), signalWatcher_(std::make_unique<UnixSignalWatcher>(
                           std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP})),
      viewModel_(std::make_unique<AppViewModel>())
{
    connect(signalWatcher_.get(), &UnixSignalWatcher::signalReceived, viewModel_.get(),
            &AppViewModel::quitApplication);
}

BrevantApplication::~BrevantApplication() = default;

} // namespace BrevantApp
