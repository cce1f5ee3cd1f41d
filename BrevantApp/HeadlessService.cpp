#include "BrevantApp/HeadlessService.h"

#include "BrevantApp/InstanceCommands.h"
#include "BrevantApp/ServiceManagerReporter.h"
#include "BrevantApp/ServiceRuntime.h"
#include "BrevantApp/SingleInstance.h"

namespace BrevantApp {

HeadlessService::HeadlessService(std::unique_ptr<ServiceRuntime> service, SingleInstance& instance,
                                 QObject* parent)
    : QObject(parent), service_(std::move(service)),
      commands_(std::make_unique<InstanceCommands>(InstanceCommands::actionsFor(service_->actions()))),
      serviceManager_(ServiceManagerReporter::fromEnvironment(*service_))
{
    instance.setShowsWindow(false);
    instance.setCommandHandler(commands_->handler());
    service_->start();
}

HeadlessService::~HeadlessService() = default;

} // namespace BrevantApp
