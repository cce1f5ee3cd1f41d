/*
 * Keeps the last known state of the login entry together with the sentence describing it, and
 * emits changed() when either moves. The state is read from the manager at construction and after
 * a failed write; a write that succeeds is shown as requested, without another read.
 */
#include "BrevantApp/Settings/AutoStartEntry.h"

#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"
#include "BrevantCore/Support/BrevantError.h"

namespace BrevantApp {

namespace {

QString stateText(bool enabled)
{
    return enabled ? AutoStartEntry::tr("已开启，登录 Linux 后会自动启动 App。")
                   : AutoStartEntry::tr("已关闭，登录 Linux 后不会自动启动。");
}

} // namespace

AutoStartEntry::AutoStartEntry(std::shared_ptr<BrevantCore::LaunchAgentManager> manager, QObject* parent)
    : QObject(parent), manager_(std::move(manager))
{
    enabled_ = readEnabled();
    statusText_ = stateText(enabled_);
}

bool AutoStartEntry::readEnabled() const
{
    // An entry that cannot be read counts as switched off, so a throwing manager does not stop the
    // constructor.
    try {
        return manager_->isEnabled();
    } catch (...) {
        return false;
    }
}

void AutoStartEntry::show(bool enabled, const QString& text)
{
    // A second failure in a row usually brings the same state and text, and then nothing is
    // emitted here.
    if (enabled == enabled_ && text == statusText_) {
        return;
    }
    enabled_ = enabled;
    statusText_ = text;
    emit changed();
}

std::optional<std::string> AutoStartEntry::setEnabled(bool enabled)
{
    try {
        manager_->setEnabled(enabled);
    } catch (const std::exception& error) {
        show(readEnabled(), tr("开机启动状态变更失败。"));
        // The switch that asked already shows the wanted state: announce even an unchanged
        // state, so it flips back.
        emit changed();
        return BrevantCore::describeError(error);
    }
    show(enabled, stateText(enabled));
    return std::nullopt;
}

} // namespace BrevantApp
