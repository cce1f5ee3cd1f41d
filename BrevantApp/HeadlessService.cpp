/*
 * Wires the service runtime to the control commands, the single-instance guard and the service
 * manager reporter, then starts it.
 */
#include "BrevantApp/HeadlessService.h"

#include "BrevantApp/Control/InstanceCommands.h"
#include "BrevantApp/Control/ServiceManagerReporter.h"
#include "BrevantApp/Control/SingleInstance.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceRuntime.h"

namespace BrevantApp {

HeadlessService::HeadlessService(std::unique_ptr<ServiceRuntime> service, SingleInstance& instance,
                                 QObject* parent)
    : QObject(parent), service_(std::move(service)),
      commands_(std::make_unique<InstanceCommands>(InstanceCommands::actionsFor(*service_))),
      serviceManager_(ServiceManagerReporter::fromEnvironment(*service_))
{
    // The guard gets its command handler and quitting check before the start, so both are in place
    // once the service runs.
    instance.setShowsWindow(false);
    instance.setCommandHandler(commands_->handler());
    instance.setQuittingCheck([this] { return service_->actions().isQuitting(); });
    service_->start();
}

// Defined here because the unique_ptr members need their complete types.
HeadlessService::~HeadlessService() = default;

} // namespace BrevantApp
