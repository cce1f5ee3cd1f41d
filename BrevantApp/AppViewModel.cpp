#include "BrevantApp/AppViewModel.h"

#include "BrevantApp/AppLocations.h"
#include "BrevantApp/DefaultServiceGraph.h"
#include "BrevantApp/StatusTexts.h"
#include "BrevantApp/TimerHealthMonitorScheduler.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"
#include "BrevantCore/Logging/LogPreviewFormatter.h"
#include "BrevantCore/Service/ServiceController.h"
#include "BrevantCore/Support/BrevantError.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace BrevantApp {

using BrevantCore::ForwarderConfig;
using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::Url;

namespace {

const QString noneText = QStringLiteral("无");
constexpr std::size_t logPreviewLines = 500;

QString defaultDiscoveryURLText()
{
    return QString::fromStdString(ForwarderConfig::defaultDiscoveryURL().absoluteString());
}

QString autoStartStateText(bool enabled)
{
    return enabled ? QStringLiteral("已开启，登录 Linux 后会自动启动 App。")
                   : QStringLiteral("已关闭，登录 Linux 后不会自动启动。");
}

template <class T> bool assign(T& field, const T& value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

} // namespace

AppViewModel::Dependencies AppViewModel::defaultDependencies()
{
    const AppLocations locations = AppLocations::current();
    Dependencies dependencies;
    dependencies.controller = DefaultServiceGraph::makeController(locations);
    dependencies.launchAgentManager = DefaultServiceGraph::makeLaunchAgentManager(locations);
    // Resolved again on its own, as the status page shows what a fresh look finds.
    dependencies.socatExecutable = AppLocations::resolveSocatURL();
    dependencies.logsDirectory = locations.logsDirectory;
    return dependencies;
}

std::shared_ptr<ServiceController> AppViewModel::makeDefaultController()
{
    return DefaultServiceGraph::makeController(AppLocations::current());
}

AppViewModel::AppViewModel(QObject* parent) : AppViewModel(defaultDependencies(), parent) {}

AppViewModel::AppViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), queue_(std::make_unique<ControllerQueue>(std::move(dependencies.controller))),
      launchAgentManager_(std::move(dependencies.launchAgentManager)),
      healthMonitorScheduler_(std::move(dependencies.healthMonitorScheduler)),
      terminateApplication_(std::move(dependencies.terminateApplication)),
      config_(ForwarderConfig::defaults()), lastCheckText_(QStringLiteral("尚未检查")),
      lastErrorText_(noneText), processIdentifierText_(noneText), socatRuntimeText_(QStringLiteral("未检测")),
      discoveryURLText_(defaultDiscoveryURLText()),
      listenPortText_(QString::number(ForwarderConfig::defaults().listenPort)),
      settingsFeedbackText_(QStringLiteral("修改配置后请点击保存设置。")),
      autoStartStatusText_(QStringLiteral("开机启动状态未检查")),
      persistedConfig_(ForwarderConfig::defaults())
{
    if (!healthMonitorScheduler_) {
        healthMonitorScheduler_ = std::make_unique<TimerHealthMonitorScheduler>();
    }
    if (!terminateApplication_) {
        terminateApplication_ = [] { QCoreApplication::quit(); };
    }
    socatExecutableText_ = QString::fromStdString(dependencies.socatExecutable.string());
    logsDirectoryURL_ = QUrl::fromLocalFile(QString::fromStdString(dependencies.logsDirectory.string()));
    load();
}

AppViewModel::~AppViewModel()
{
    stopHealthMonitor();
    // Operations already queued still run (a stop must not be lost); their results are
    // dropped, as nobody is left to show them.
    queue_->shutdown();
}

// MARK: start-up and snapshots

void AppViewModel::load()
{
    queue_->run(
        this, [](ServiceController& controller) { return controller.load(true); },
        [this](const ServiceSnapshot& loaded) {
            apply(loaded);
            syncAutoStartStatus();
            queue_->run(
                this, [](ServiceController& controller) { return controller.refreshRuntimeStatus(); },
                [this](const ServiceSnapshot& refreshed) {
                    apply(refreshed);
                    refreshLogs([this] {
                        emit startupFinished();
                        startHealthMonitor();
                    });
                });
        });
}

void AppViewModel::apply(const ServiceSnapshot& snapshot)
{
    setServiceStatus(snapshot.status);
    persistedConfig_ = snapshot.config;
    if (!isEditingSettings_) {
        setConfig(snapshot.config);
        setDiscoveryURLText(QString::fromStdString(snapshot.config.discoveryURL.absoluteString()));
        setListenPortText(QString::number(snapshot.config.listenPort));
    }
    setCurrentTarget(snapshot.currentTarget);
    setLastErrorText(snapshot.lastError ? QString::fromStdString(*snapshot.lastError) : noneText);
    setProcessIdentifierText(snapshot.processIdentifier ? QString::number(*snapshot.processIdentifier)
                                                        : noneText);
    setSocatRuntimeText(StatusTexts::runtimeText(snapshot.socatRuntimeStatus));
    if (snapshot.lastCheckAt) {
        setLastCheckText(StatusTexts::checkTimeText(*snapshot.lastCheckAt));
    }
}

void AppViewModel::refreshLogs(Continuation then)
{
    queue_->readLogs(this, [this, then = std::move(then)](const QString& text) {
        setLogPreview(QString::fromStdString(
            BrevantCore::LogPreviewFormatter::displayText(text.toStdString(), logPreviewLines)));
        if (then) {
            then();
        }
    });
}

// MARK: health monitor

void AppViewModel::startHealthMonitor()
{
    stopHealthMonitor();
    // After quitting no check may run again: it could start the forwarder that quit stopped.
    if (isQuitting_) {
        return;
    }
    healthMonitorGeneration_ = ++lastHealthMonitorGeneration_;
    scheduleHealthCheck(healthMonitorGeneration_);
}

void AppViewModel::stopHealthMonitor()
{
    healthMonitorScheduler_->cancel();
    healthMonitorGeneration_ = 0;
}

void AppViewModel::scheduleHealthCheck(std::uint64_t generation)
{
    // Read on every pass from the working copy, so an unsaved edit already sets the pace.
    const std::int64_t seconds = std::max(config_.checkIntervalSeconds, minimumCheckIntervalSeconds);
    healthMonitorScheduler_->schedule(std::chrono::seconds(seconds),
                                      [this, generation] { runHealthCheck(generation); });
}

void AppViewModel::runHealthCheck(std::uint64_t generation)
{
    if (generation != healthMonitorGeneration_) {
        return;
    }
    queue_->run(
        this, [](ServiceController& controller) { return controller.healthCheck(); },
        [this, generation](const ServiceSnapshot& snapshot) {
            apply(snapshot);
            refreshLogs([this, generation] {
                emit healthCheckFinished();
                if (generation == healthMonitorGeneration_) {
                    scheduleHealthCheck(generation);
                }
            });
        });
}

// MARK: setters

void AppViewModel::setSelectedSection(AppSection section)
{
    if (assign(selectedSection_, section)) {
        emit selectedSectionChanged();
    }
}

void AppViewModel::setConfig(const ForwarderConfig& config)
{
    if (assign(config_, config)) {
        emit configChanged();
    }
}

void AppViewModel::setListenPortText(const QString& text)
{
    if (assign(listenPortText_, text)) {
        emit listenPortTextChanged();
    }
}

void AppViewModel::setDiscoveryURLText(const QString& text)
{
    if (assign(discoveryURLText_, text)) {
        emit discoveryURLTextChanged();
    }
}

void AppViewModel::setEditingSettings(bool editing)
{
    isEditingSettings_ = editing;
}

void AppViewModel::setLogPreview(const QString& text)
{
    if (assign(logPreview_, text)) {
        emit logPreviewChanged();
    }
}

void AppViewModel::setSettingsFeedback(const QString& text, bool isError)
{
    if (assign(settingsFeedbackText_, text)) {
        emit settingsFeedbackTextChanged();
    }
    if (assign(settingsFeedbackIsError_, isError)) {
        emit settingsFeedbackIsErrorChanged();
    }
}

void AppViewModel::setServiceStatus(ServiceStatus status)
{
    if (assign(serviceStatus_, status)) {
        emit serviceStatusChanged();
    }
}

void AppViewModel::setCurrentTarget(const std::optional<BrevantCore::TargetEndpoint>& target)
{
    if (assign(currentTarget_, target)) {
        emit currentTargetChanged();
    }
}

void AppViewModel::setLastCheckText(const QString& text)
{
    if (assign(lastCheckText_, text)) {
        emit lastCheckTextChanged();
    }
}

void AppViewModel::setLastErrorText(const QString& text)
{
    if (assign(lastErrorText_, text)) {
        emit lastErrorTextChanged();
    }
}

void AppViewModel::setProcessIdentifierText(const QString& text)
{
    if (assign(processIdentifierText_, text)) {
        emit processIdentifierTextChanged();
    }
}

void AppViewModel::setSocatRuntimeText(const QString& text)
{
    if (assign(socatRuntimeText_, text)) {
        emit socatRuntimeTextChanged();
    }
}

void AppViewModel::setAutoStartStatusText(const QString& text)
{
    if (assign(autoStartStatusText_, text)) {
        emit autoStartStatusTextChanged();
    }
}

void AppViewModel::setAutoStartInWorkingCopy(bool enabled)
{
    ForwarderConfig changed = config_;
    changed.autoStart = enabled;
    setConfig(changed);
}

QString AppViewModel::forwarderExecutableText() const
{
    return socatExecutableText_.isEmpty() ? QStringLiteral("未检测") : QStringLiteral("已内置");
}

// MARK: settings

std::optional<Url> AppViewModel::validDiscoveryURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    if (url.host().isEmpty()) {
        return std::nullopt;
    }
    // The text itself is kept, as typed; the core's parser must take it as well.
    return Url::parse(text.toStdString());
}

std::optional<std::int64_t> AppViewModel::validListenPort(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !decimal.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool fits = false;
    const qlonglong value = trimmed.toLongLong(&fits, 10);
    if (!fits || !ForwarderConfig::isValidListenPort(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<ForwarderConfig> AppViewModel::makeConfigFromDraftWithoutFeedback() const
{
    const auto url = validDiscoveryURL(discoveryURLText_.trimmed());
    if (!url) {
        return std::nullopt;
    }
    const auto port = validListenPort(listenPortText_);
    if (!port) {
        return std::nullopt;
    }
    ForwarderConfig result = config_;
    result.discoveryURL = *url;
    result.listenPort = *port;
    return result;
}

std::optional<ForwarderConfig> AppViewModel::makeConfigFromDraft()
{
    const auto url = validDiscoveryURL(discoveryURLText_.trimmed());
    if (!url) {
        setSettingsFeedback(QStringLiteral("动态地址接口无效，请输入 http:// 或 https:// 开头的完整地址。"),
                            true);
        return std::nullopt;
    }
    const auto port = validListenPort(listenPortText_);
    if (!port) {
        setSettingsFeedback(QStringLiteral("本地监听端口无效，请输入 1024 到 65535 之间的数字。"), true);
        return std::nullopt;
    }
    ForwarderConfig result = config_;
    result.discoveryURL = *url;
    result.listenPort = *port;
    setDiscoveryURLText(QString::fromStdString(url->absoluteString()));
    setListenPortText(QString::number(*port));
    return result;
}

void AppViewModel::saveSettings()
{
    const auto config = makeConfigFromDraft();
    if (!config) {
        return;
    }
    setSettingsFeedback(QStringLiteral("正在保存设置..."), false);
    const bool wasRunning = serviceStatus_ == ServiceStatus::running;
    saveConfig(*config, wasRunning, [this](const ServiceSnapshot&) { refreshLogs(); });
}

void AppViewModel::saveConfig(const ForwarderConfig& config, bool wasRunning,
                              std::function<void(const ServiceSnapshot&)> then)
{
    queue_->run(
        this, [config](ServiceController& controller) { return controller.saveConfig(config); },
        [this, wasRunning, then = std::move(then)](const ServiceSnapshot& snapshot) {
            isEditingSettings_ = false;
            apply(snapshot);
            if (snapshot.lastError) {
                setSettingsFeedback(
                    QStringLiteral("保存失败：") + QString::fromStdString(*snapshot.lastError), true);
            } else if (wasRunning && snapshot.status == ServiceStatus::running) {
                setSettingsFeedback(QStringLiteral("设置已保存，运行中的转发已按新配置自动重启。"), false);
            } else {
                setSettingsFeedback(QStringLiteral("设置已保存。启动状态变更请使用上方启动/停止按钮。"),
                                    false);
            }
            then(snapshot);
        });
}

void AppViewModel::savePendingSettingsBeforeAction(std::function<void(bool)> then)
{
    const auto draft = makeConfigFromDraftWithoutFeedback();
    if (draft && *draft == persistedConfig_) {
        then(true);
        return;
    }
    const auto config = makeConfigFromDraft();
    if (!config) {
        then(false);
        return;
    }
    setSettingsFeedback(QStringLiteral("检测到设置变更，正在先保存..."), false);
    const bool wasRunning = serviceStatus_ == ServiceStatus::running;
    saveConfig(*config, wasRunning,
               [then = std::move(then)](const ServiceSnapshot& snapshot) { then(!snapshot.lastError); });
}

void AppViewModel::resetSettings()
{
    setConfig(ForwarderConfig::defaults());
    setDiscoveryURLText(defaultDiscoveryURLText());
    setListenPortText(QString::number(ForwarderConfig::defaults().listenPort));
    isEditingSettings_ = false;
    setSettingsFeedback(QStringLiteral("已恢复默认值，点击保存设置后生效。"), false);
}

void AppViewModel::setAutoStartPreference(bool enabled)
{
    isEditingSettings_ = true;
    try {
        if (enabled) {
            launchAgentManager_->install();
        } else {
            launchAgentManager_->uninstall();
        }
    } catch (const std::exception& error) {
        bool installed = false;
        try {
            installed = launchAgentManager_->isEnabled();
        } catch (...) {
            installed = false;
        }
        setAutoStartInWorkingCopy(installed);
        // The switch that asked for the change already shows the wanted state; announce the
        // working copy even when it did not change, so it flips back.
        emit configChanged();
        setAutoStartStatusText(QStringLiteral("开机启动状态变更失败。"));
        setSettingsFeedback(QStringLiteral("开机启动设置失败：") +
                                QString::fromStdString(BrevantCore::describeError(error)),
                            true);
        return;
    }
    setAutoStartInWorkingCopy(enabled);
    setAutoStartStatusText(autoStartStateText(enabled));
    setSettingsFeedback(enabled ? QStringLiteral("开机启动已开启，点击保存设置后同步保存偏好。")
                                : QStringLiteral("开机启动已关闭，点击保存设置后同步保存偏好。"),
                        false);
}

void AppViewModel::syncAutoStartStatus()
{
    const bool enabled = launchAgentManager_->isEnabled();
    // An entry that disagrees with the saved preference is an unsaved edit, as if the switch
    // had been used: otherwise the very next snapshot puts the saved value back, and the
    // switch contradicts the status text under it.
    if (enabled != persistedConfig_.autoStart) {
        isEditingSettings_ = true;
    }
    setAutoStartInWorkingCopy(enabled);
    setAutoStartStatusText(autoStartStateText(enabled));
}

// MARK: service actions

void AppViewModel::runAction(ControllerQueue::Operation operation, ActionDone done)
{
    queue_->run(this, std::move(operation), [this, done = std::move(done)](const ServiceSnapshot& snapshot) {
        apply(snapshot);
        refreshLogs();
        if (done) {
            done(snapshot);
        }
    });
}

void AppViewModel::runActionAfterPendingSave(ControllerQueue::Operation operation, ActionDone done)
{
    savePendingSettingsBeforeAction(
        [this, operation = std::move(operation), done = std::move(done)](bool mayRun) mutable {
            if (mayRun) {
                runAction(operation, std::move(done));
                return;
            }
            refreshLogs();
            if (done) {
                done(std::nullopt);
            }
        });
}

void AppViewModel::runServiceAction(ServiceAction action, ActionDone done)
{
    switch (action) {
    case ServiceAction::start:
        runActionAfterPendingSave([](ServiceController& controller) { return controller.start(); },
                                  std::move(done));
        break;
    case ServiceAction::restart:
        runActionAfterPendingSave([](ServiceController& controller) { return controller.restart(); },
                                  std::move(done));
        break;
    case ServiceAction::check:
        runActionAfterPendingSave([](ServiceController& controller) { return controller.checkNow(); },
                                  std::move(done));
        break;
    case ServiceAction::stop:
        runAction([](ServiceController& controller) { return controller.stop(); }, std::move(done));
        break;
    case ServiceAction::refresh:
        runAction([](ServiceController& controller) { return controller.refreshRuntimeStatus(); },
                  std::move(done));
        break;
    }
}

void AppViewModel::startService()
{
    runActionAfterPendingSave([](ServiceController& controller) { return controller.start(); });
}

void AppViewModel::restartService()
{
    runActionAfterPendingSave([](ServiceController& controller) { return controller.restart(); });
}

void AppViewModel::checkNow()
{
    runActionAfterPendingSave([](ServiceController& controller) { return controller.checkNow(); });
}

void AppViewModel::stopService()
{
    runAction([](ServiceController& controller) { return controller.stop(); });
}

void AppViewModel::clearLogs()
{
    runAction([](ServiceController& controller) { return controller.clearLogs(); });
}

void AppViewModel::copyLogs()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(logPreview_);
}

void AppViewModel::quitApplication()
{
    stopHealthMonitor();
    if (isQuitting_) {
        return;
    }
    isQuitting_ = true;
    // A hung discovery server must not hold up the stop queued behind its lookup.
    queue_->cancelCurrentLookup();
    queue_->run(
        this, [](ServiceController& controller) { return controller.stop(); },
        [this](const ServiceSnapshot&) { terminateApplication_(); });
}

} // namespace BrevantApp
