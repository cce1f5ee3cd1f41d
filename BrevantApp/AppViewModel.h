#pragma once

#include "BrevantApp/AppSection.h"
#include "BrevantApp/ControllerQueue.h"
#include "BrevantApp/HealthMonitorScheduler.h"
#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/ServiceStatus.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Models/Url.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace BrevantCore {
class LaunchAgentManager;
class ServiceController;
} // namespace BrevantCore

namespace BrevantApp {

// The presentation model between the windows and the service controller. It owns the
// controller (through its queue) and the login autostart entry, turns every snapshot the
// controller hands back into observable properties and Chinese display texts, keeps the
// settings drafts, and runs the periodic health monitor. Views read the getters, redraw on
// the ...Changed() signals (emitted only on a real change) and call the actions; every
// action returns at once. UI thread only.
class AppViewModel : public QObject {
    Q_OBJECT

public:
    // The health monitor never checks more often than this, whatever the configuration
    // says; the settings page tells the user so.
    static constexpr std::int64_t minimumCheckIntervalSeconds = 5;

    // What the model is built from; the application uses defaultDependencies().
    struct Dependencies {
        std::shared_ptr<BrevantCore::ServiceController> controller;
        std::shared_ptr<BrevantCore::LaunchAgentManager> launchAgentManager;
        // Null: a precise single-shot QTimer.
        std::unique_ptr<HealthMonitorScheduler> healthMonitorScheduler;
        // The forwarder executable shown on the status page.
        std::filesystem::path socatExecutable;
        // The folder that holds the service log, opened by the logs page.
        std::filesystem::path logsDirectory;
        // Ends the application once quitting has stopped the forwarder; null: QCoreApplication::quit.
        std::function<void()> terminateApplication;
    };

    // The real object graph at the user's XDG locations.
    static Dependencies defaultDependencies();
    static std::shared_ptr<BrevantCore::ServiceController> makeDefaultController();

    // Starts the start-up task (load, then the health monitor) and returns at once.
    explicit AppViewModel(QObject* parent = nullptr);
    explicit AppViewModel(Dependencies dependencies, QObject* parent = nullptr);
    // Stops the health monitor and lets the controller finish what it has queued.
    ~AppViewModel() override;

    // Draft parsing of the settings page. The URL text must already be trimmed.
    static std::optional<BrevantCore::Url> validDiscoveryURL(const QString& text);
    static std::optional<std::int64_t> validListenPort(const QString& text);

    // Observable state.
    AppSection selectedSection() const { return selectedSection_; }
    BrevantCore::ServiceStatus serviceStatus() const { return serviceStatus_; }
    const BrevantCore::ForwarderConfig& config() const { return config_; }
    const std::optional<BrevantCore::TargetEndpoint>& currentTarget() const { return currentTarget_; }
    QString lastCheckText() const { return lastCheckText_; }
    QString lastErrorText() const { return lastErrorText_; }
    QString logPreview() const { return logPreview_; }
    QString processIdentifierText() const { return processIdentifierText_; }
    QString socatRuntimeText() const { return socatRuntimeText_; }
    QString socatExecutableText() const { return socatExecutableText_; }
    QString discoveryURLText() const { return discoveryURLText_; }
    QString listenPortText() const { return listenPortText_; }
    QString settingsFeedbackText() const { return settingsFeedbackText_; }
    bool settingsFeedbackIsError() const { return settingsFeedbackIsError_; }
    QString autoStartStatusText() const { return autoStartStatusText_; }
    // "已内置" while a forwarder executable is known, else "未检测".
    QString forwarderExecutableText() const;

    // Not observable.
    bool isEditingSettings() const { return isEditingSettings_; }
    const BrevantCore::ForwarderConfig& persistedConfig() const { return persistedConfig_; }
    QUrl logsDirectoryURL() const { return logsDirectoryURL_; }
    bool isHealthMonitorRunning() const { return healthMonitorGeneration_ != 0; }
    // For the logs page's refresh button, which reads the log through the controller.
    ControllerQueue& controllerQueue() { return *queue_; }

    // Written by the views.
    void setSelectedSection(AppSection section);
    // The settings page edits listen host, interval, threshold and retention in a copy.
    void setConfig(const BrevantCore::ForwarderConfig& config);
    void setListenPortText(const QString& text);
    void setDiscoveryURLText(const QString& text);
    // The settings page sets this on every change of a draft text.
    void setEditingSettings(bool editing);
    void setLogPreview(const QString& text);

    // The service actions as the control commands run them: the same as the buttons
    // (pending settings saved first), with the snapshot applied handed to done; nothing
    // when the action did not run (the unsaved settings are not valid).
    enum class ServiceAction { start, stop, restart, check, refresh };
    using ActionDone = std::function<void(const std::optional<BrevantCore::ServiceSnapshot>&)>;
    void runServiceAction(ServiceAction action, ActionDone done);

public slots:
    // Settings.
    void saveSettings();
    void resetSettings();
    void setAutoStartPreference(bool enabled);
    // Service actions.
    void startService();
    void stopService();
    void restartService();
    void checkNow();
    void clearLogs();
    void copyLogs();
    // Stops the forwarder through the controller, then ends the application.
    void quitApplication();
    // (Re)starts the periodic health check; a running monitor is replaced, never doubled.
    // Start-up calls it once it has finished.
    void startHealthMonitor();

signals:
    void selectedSectionChanged();
    void serviceStatusChanged();
    void configChanged();
    void currentTargetChanged();
    void lastCheckTextChanged();
    void lastErrorTextChanged();
    void logPreviewChanged();
    void processIdentifierTextChanged();
    void socatRuntimeTextChanged();
    void socatExecutableTextChanged();
    void discoveryURLTextChanged();
    void listenPortTextChanged();
    void settingsFeedbackTextChanged();
    void settingsFeedbackIsErrorChanged();
    void autoStartStatusTextChanged();
    // The start-up sequence has applied its last snapshot and filled the log preview.
    void startupFinished();
    // A health check pass has been applied (its log refresh included).
    void healthCheckFinished();

private:
    using Continuation = std::function<void()>;

    void load();
    void apply(const BrevantCore::ServiceSnapshot& snapshot);
    void stopHealthMonitor();
    void scheduleHealthCheck(std::uint64_t generation);
    void runHealthCheck(std::uint64_t generation);
    void refreshLogs(Continuation then = {});

    std::optional<BrevantCore::ForwarderConfig> makeConfigFromDraft();
    std::optional<BrevantCore::ForwarderConfig> makeConfigFromDraftWithoutFeedback() const;
    void saveConfig(const BrevantCore::ForwarderConfig& config, bool wasRunning,
                    std::function<void(const BrevantCore::ServiceSnapshot&)> then);
    void savePendingSettingsBeforeAction(std::function<void(bool)> then);
    void syncAutoStartStatus();
    void runActionAfterPendingSave(ControllerQueue::Operation operation, ActionDone done = {});
    void runAction(ControllerQueue::Operation operation, ActionDone done = {});

    void setSettingsFeedback(const QString& text, bool isError);
    void setServiceStatus(BrevantCore::ServiceStatus status);
    void setCurrentTarget(const std::optional<BrevantCore::TargetEndpoint>& target);
    void setLastCheckText(const QString& text);
    void setLastErrorText(const QString& text);
    void setProcessIdentifierText(const QString& text);
    void setSocatRuntimeText(const QString& text);
    void setAutoStartStatusText(const QString& text);
    void setAutoStartInWorkingCopy(bool enabled);

    std::unique_ptr<ControllerQueue> queue_;
    std::shared_ptr<BrevantCore::LaunchAgentManager> launchAgentManager_;
    std::unique_ptr<HealthMonitorScheduler> healthMonitorScheduler_;
    std::function<void()> terminateApplication_;

    AppSection selectedSection_ = AppSection::status;
    BrevantCore::ServiceStatus serviceStatus_ = BrevantCore::ServiceStatus::stopped;
    BrevantCore::ForwarderConfig config_;
    std::optional<BrevantCore::TargetEndpoint> currentTarget_;
    QString lastCheckText_;
    QString lastErrorText_;
    QString logPreview_;
    QString processIdentifierText_;
    QString socatRuntimeText_;
    QString socatExecutableText_;
    QString discoveryURLText_;
    QString listenPortText_;
    QString settingsFeedbackText_;
    bool settingsFeedbackIsError_ = false;
    QString autoStartStatusText_;

    QUrl logsDirectoryURL_;
    bool isEditingSettings_ = false;
    BrevantCore::ForwarderConfig persistedConfig_;
    // 0 while no monitor runs; every (re)start takes a new number, so a pass of a replaced
    // or cancelled monitor recognises itself and ends.
    std::uint64_t healthMonitorGeneration_ = 0;
    std::uint64_t lastHealthMonitorGeneration_ = 0;
    bool isQuitting_ = false;
};

} // namespace BrevantApp
