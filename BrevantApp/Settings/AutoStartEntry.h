#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace BrevantCore {
class LaunchAgentManager;
} // namespace BrevantCore

namespace BrevantApp {

// The login autostart entry as the start-at-login switch shows it. The entry's presence is
// read when this is built, so the switch and the text under it agree from the first paint,
// and again after every change. UI thread only.
class AutoStartEntry : public QObject {
    Q_OBJECT

public:
    explicit AutoStartEntry(std::shared_ptr<BrevantCore::LaunchAgentManager> manager,
                            QObject* parent = nullptr);

    bool isEnabled() const { return enabled_; }
    // "已开启，登录 Linux 后会自动启动 App。", "已关闭，...", or "开机启动状态变更失败。" after a
    // failed change.
    QString statusText() const { return statusText_; }

    // Writes or removes the entry; the error's text when that failed (the entry's real
    // state is shown then).
    std::optional<std::string> setEnabled(bool enabled);

signals:
    void changed();

private:
    bool readEnabled() const;
    void show(bool enabled, const QString& text);

    std::shared_ptr<BrevantCore::LaunchAgentManager> manager_;
    bool enabled_ = false;
    QString statusText_;
};

} // namespace BrevantApp
