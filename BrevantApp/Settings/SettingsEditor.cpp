#include "BrevantApp/Settings/SettingsEditor.h"

#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/AutoStartEntry.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantCore/Service/ServiceController.h"

#include <QCoreApplication>

namespace BrevantApp {

using BrevantCore::ForwarderConfig;
using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;

SettingsEditor::SettingsEditor(ServiceChannel& channel, ServiceState& state, SettingsDraft& draft,
                               AutoStartEntry& autoStart, QObject* parent)
    : QObject(parent), channel_(channel), state_(state), draft_(draft), autoStart_(autoStart),
      feedbackText_(tr("修改配置后请点击保存设置。"))
{
    // A marked field loses its mark once its text is right; the others keep theirs.
    connect(&draft_, &SettingsDraft::changed, this, [this] {
        if (fieldProblems_.isEmpty()) {
            return;
        }
        const QList<SettingsDraft::Problem> now = draft_.problems();
        QList<SettingsDraft::Problem> kept;
        for (SettingsDraft::Problem problem : fieldProblems_) {
            if (now.contains(problem)) {
                kept << problem;
            }
        }
        setFieldProblems(kept);
    });
}

QString SettingsEditor::fieldMessage(SettingsDraft::Problem problem)
{
    switch (problem) {
    case SettingsDraft::Problem::listenPort:
        return QCoreApplication::translate("SettingsEditor", "请输入 1024 到 65535 之间的数字");
    case SettingsDraft::Problem::discoveryURL:
        return QCoreApplication::translate("SettingsEditor", "请输入 http:// 或 https:// 开头的完整地址");
    }
    return {};
}

void SettingsEditor::setFieldProblems(QList<SettingsDraft::Problem> problems)
{
    if (problems == fieldProblems_) {
        return;
    }
    fieldProblems_ = std::move(problems);
    emit feedbackChanged();
}

void SettingsEditor::setFeedback(const QString& text, bool isError)
{
    if (text == feedbackText_ && isError == feedbackIsError_) {
        return;
    }
    feedbackText_ = text;
    feedbackIsError_ = isError;
    emit feedbackChanged();
}

bool SettingsEditor::validateDraft()
{
    // Every wrong field is marked at once; the line under the form names the URL first.
    setFieldProblems(draft_.problems());
    const auto problem = draft_.problem();
    if (problem == SettingsDraft::Problem::discoveryURL) {
        setFeedback(tr("动态地址接口无效，请输入 http:// 或 https:// 开头的完整地址。"), true);
        return false;
    }
    if (problem == SettingsDraft::Problem::listenPort) {
        setFeedback(tr("本地监听端口无效，请输入 1024 到 65535 之间的数字。"), true);
        return false;
    }
    draft_.normaliseTexts();
    return true;
}

void SettingsEditor::save()
{
    if (!validateDraft()) {
        return;
    }
    setFeedback(tr("正在保存设置..."), false);
    send(*draft_.config(), [](const ServiceSnapshot&) {});
}

void SettingsEditor::savePendingThen(std::function<void(bool)> then)
{
    if (!draft_.hasUnsavedChanges()) {
        then(true);
        return;
    }
    if (!validateDraft()) {
        then(false);
        return;
    }
    setFeedback(tr("检测到设置变更，正在先保存..."), false);
    send(*draft_.config(),
         [then = std::move(then)](const ServiceSnapshot& snapshot) { then(!snapshot.lastError); });
}

void SettingsEditor::send(const ForwarderConfig& config, std::function<void(const ServiceSnapshot&)> then)
{
    channel_.call(
        this, [config](ServiceController& controller) { return controller.saveConfig(config); },
        SnapshotOrigin::save,
        [this, config, then = std::move(then)](const ServiceSnapshot& snapshot) {
            // Saved, the fields show the saved configuration. Refused (a full disk, a
            // read-only folder), they keep what the user typed, with the error beside them,
            // so nothing typed is lost and a second save can try again.
            if (!snapshot.lastError || snapshot.config == config) {
                draft_.discard();
            }
            showSaveResult(snapshot);
            then(snapshot);
        });
}

void SettingsEditor::showSaveResult(const ServiceSnapshot& snapshot)
{
    if (snapshot.lastError) {
        setFeedback(tr("保存失败：%1").arg(QString::fromStdString(*snapshot.lastError)), true);
    } else if (snapshot.forwarderRestarted) {
        // The controller says so: a running forwarder is restarted only when what it
        // depends on changed (not for the check interval, say).
        setFeedback(tr("设置已保存，运行中的转发已按新配置自动重启。"), false);
    } else {
        setFeedback(tr("设置已保存。启动状态变更请使用上方启动/停止按钮。"), false);
    }
}

void SettingsEditor::reset()
{
    draft_.resetToDefaults();
    setFeedback(tr("已恢复默认值，点击保存设置后生效。"), false);
}

void SettingsEditor::setAutoStartPreference(bool enabled)
{
    if (const auto error = autoStart_.setEnabled(enabled)) {
        setFeedback(tr("开机启动设置失败：%1").arg(QString::fromStdString(*error)), true);
        return;
    }
    draft_.setAutoStart(enabled);
    setFeedback(enabled ? tr("开机启动已开启，点击保存设置后同步保存偏好。")
                        : tr("开机启动已关闭，点击保存设置后同步保存偏好。"),
                false);
}

} // namespace BrevantApp
