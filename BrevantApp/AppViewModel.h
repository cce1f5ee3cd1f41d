#pragma once

#include "BrevantApp/AppSection.h"
#include "BrevantApp/Service/ServiceActions.h"

#include <QObject>
#include <QUrl>
#include <memory>

namespace BrevantCore {
class LaunchAgentManager;
} // namespace BrevantCore

namespace BrevantApp {

class AutoStartEntry;
class ControllerQueue;
class ServiceChannel;
class HealthMonitor;
class LogPreview;
class ForwarderFleet;
class ServiceRuntime;
class ServiceState;
class SettingsDraft;
class SettingsEditor;

// What the window and the tray bind to: the running service's state, log preview and
// actions (from the service runtime), plus the settings editing (draft, editor, login entry)
// and the section shown in the window. The views read the objects' getters, redraw on their
// change signals and call the actions below, which return at once. UI thread only.
class AppViewModel : public QObject {
    Q_OBJECT

public:
    AppViewModel(ServiceRuntime& service, std::shared_ptr<BrevantCore::LaunchAgentManager> launchAgentManager,
                 QObject* parent = nullptr);
    ~AppViewModel() override;

    ServiceState& state();
    ControllerQueue& queue();
    ServiceChannel& channel();
    LogPreview& logs();
    HealthMonitor& monitor();
    ServiceActions& actions();
    // The forwarders beyond the first.
    ForwarderFleet& fleet();
    SettingsDraft& draft() { return *draft_; }
    SettingsEditor& settings() { return *settings_; }
    AutoStartEntry& autoStart() { return *autoStart_; }
    const QUrl& logsDirectoryURL() const;

    AppSection selectedSection() const { return selectedSection_; }
    void setSelectedSection(AppSection section);

    // A service action as the buttons run it (start, restart and check save pending settings
    // first), for the control commands: done gets the snapshot applied, or nothing when the
    // action did not run.
    void runServiceAction(ServiceActions::Action action, ServiceActions::Done done);

public slots:
    // The user's service actions; start, restart and check save pending settings first.
    void startService();
    void stopService();
    void restartService();
    void checkNow();
    void clearLogs();
    // Puts the log preview on the clipboard as plain text.
    void copyLogs();
    // Puts a text the window shows (an address, a command) on the clipboard.
    void copyText(const QString& text);
    // Stops the forwarder, then ends the application.
    void quitApplication();

signals:
    void selectedSectionChanged();

private:
    ServiceRuntime& service_;
    std::unique_ptr<AutoStartEntry> autoStart_;
    std::unique_ptr<SettingsDraft> draft_;
    std::unique_ptr<SettingsEditor> settings_;
    AppSection selectedSection_ = AppSection::status;
};

} // namespace BrevantApp
