/*
 * Gives the views one object to bind to, by passing on the service runtime's parts and adding the
 * settings objects it owns. Start, stop, restart, check and log clearing all go through
 * runServiceAction(), which decides whether pending settings are saved first and then hands over
 * to the service's actions. The runtime is held by reference and has to outlive this object, whose
 * destructor still calls it.
 */
#include "BrevantApp/AppViewModel.h"

#include "BrevantApp/Service/HealthMonitor.h"
#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/AutoStartEntry.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Settings/SettingsEditor.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"

#include <QClipboard>
#include <QGuiApplication>

namespace BrevantApp {

using Action = ServiceActions::Action;

// Members are initialised in the header's order: settings_ takes references to the draft and the
// login entry, so both have to be declared before it.
AppViewModel::AppViewModel(ServiceRuntime& service,
                           std::shared_ptr<BrevantCore::LaunchAgentManager> launchAgentManager,
                           QObject* parent)
    : QObject(parent), service_(service),
      autoStart_(std::make_unique<AutoStartEntry>(std::move(launchAgentManager))),
      draft_(std::make_unique<SettingsDraft>(service.state())),
      settings_(std::make_unique<SettingsEditor>(service.channel(), service.state(), *draft_, *autoStart_))
{
    // An unsaved edit of the interval already sets the monitor's pace.
    service_.monitor().setIntervalSource([draft = draft_.get()] { return draft->checkIntervalSeconds(); });
}

// This body runs before the members are destroyed, so the interval source is replaced while the
// draft still exists. The new source captures only the service's state, nothing owned here.
AppViewModel::~AppViewModel()
{
    // The monitor outlives the draft it reads the interval from.
    service_.monitor().setIntervalSource(
        [&state = service_.state()] { return state.savedConfig().checkIntervalSeconds; });
}

ServiceState& AppViewModel::state()
{
    return service_.state();
}

ControllerQueue& AppViewModel::queue()
{
    return service_.queue();
}

ServiceChannel& AppViewModel::channel()
{
    return service_.channel();
}

LogPreview& AppViewModel::logs()
{
    return service_.logs();
}

HealthMonitor& AppViewModel::monitor()
{
    return service_.monitor();
}

ServiceActions& AppViewModel::actions()
{
    return service_.actions();
}

ForwarderFleet& AppViewModel::fleet()
{
    return service_.fleet();
}

const QUrl& AppViewModel::logsDirectoryURL() const
{
    return service_.logsDirectoryURL();
}

void AppViewModel::setSelectedSection(AppSection section)
{
    if (section != selectedSection_) {
        // Stored before the signal, so that a slot reading selectedSection() sees the new section.
        selectedSection_ = section;
        emit selectedSectionChanged();
    }
}

void AppViewModel::runServiceAction(Action action, ServiceActions::Done done)
{
    // Stays empty for stop and clearLogs, so these two are passed on without a save step.
    ServiceActions::Gate savePendingFirst;
    if (action == Action::start || action == Action::restart || action == Action::checkNow) {
        savePendingFirst = [this](auto proceed) { settings_->savePendingThen(std::move(proceed)); };
    }
    service_.actions().perform(action, savePendingFirst, std::move(done));
}

void AppViewModel::startService()
{
    runServiceAction(Action::start, {});
}

void AppViewModel::restartService()
{
    runServiceAction(Action::restart, {});
}

void AppViewModel::checkNow()
{
    runServiceAction(Action::checkNow, {});
}

void AppViewModel::stopService()
{
    runServiceAction(Action::stop, {});
}

void AppViewModel::clearLogs()
{
    runServiceAction(Action::clearLogs, {});
}

void AppViewModel::copyLogs()
{
    copyText(service_.logs().text());
}

void AppViewModel::copyText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void AppViewModel::quitApplication()
{
    // Does not pass through runServiceAction(), so no save step is handed over here.
    service_.actions().quit();
}

} // namespace BrevantApp
