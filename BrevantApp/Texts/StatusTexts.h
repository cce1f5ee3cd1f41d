#pragma once

#include "BrevantCore/Process/SocatRuntimeStatus.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <optional>

namespace BrevantApp {

// The display texts the model derives from a snapshot, in the window's language.
class StatusTexts {
    Q_DECLARE_TR_FUNCTIONS(BrevantApp::StatusTexts)

public:
    // Who listens on the local port: "App 启动的 socat [PID=42]", "未监听", ...
    static QString runtimeText(const BrevantCore::SocatRuntimeStatus& status);
    // A check time as the zh_CN medium time of day in local time, e.g. "14:05:09".
    static QString checkTimeText(std::chrono::system_clock::time_point time);
    // When the target was last looked up successfully: the time of day when that was on
    // the day of `now`, else date and time ("2026-12-17 09:30:00"); "本次运行尚未成功获取"
    // when no lookup has succeeded since Quorel started.
    static QString lookupTimeText(const std::optional<std::chrono::system_clock::time_point>& time,
                                  std::chrono::system_clock::time_point now);
    // While the cached target is in use because the last lookup failed:
    // "动态地址接口不可用，正在使用缓存目标 10.0.0.5:3260（上次成功获取：14:05:09）"; empty otherwise.
    static QString fallbackText(const BrevantCore::ServiceSnapshot& snapshot,
                                std::chrono::system_clock::time_point now);
    // The error of the snapshot explained in words (its description when its kind is
    // unknown); empty without an error.
    static QString errorExplanation(const BrevantCore::ServiceSnapshot& snapshot);
    // The forwarder's open connections: "2 个连接", "无连接" (also while no forwarder listens),
    // "未检测" while one listens whose connections could not be counted.
    static QString connectionsText(const BrevantCore::ServiceSnapshot& snapshot);
    // 最近错误 on the status page: the explanation in words when the error's kind is known
    // (the exact description then shows in a row of its own), the description when not,
    // "无" without an error.
    static QString lastErrorDisplayText(const BrevantCore::ServiceSnapshot& snapshot);
    // Why a connect to the target failed, in words: "连接被拒绝", "连接超时，目标没有应答",
    // "网络或主机不可达", "无法解析主机名", else the platform's own text.
    static QString probeFailureText(const BrevantCore::ConnectProbeResult& failure);
    // While the target of a running forwarder counts as unreachable:
    // "目标不可达：10.0.0.5:3260 无法连接（连接被拒绝）"; empty otherwise.
    static QString unreachableText(const BrevantCore::ServiceSnapshot& snapshot);
    // The same without the title: "10.0.0.5:3260 无法连接（连接被拒绝）".
    static QString unreachableDetail(const BrevantCore::ServiceSnapshot& snapshot);
    // The title a running forwarder with an unreachable target is shown with.
    static QString unreachableTitle();
    // The tray icon's tool tip: "Quorel：运行中", the route "127.0.0.1:18082 -> 10.0.0.5:3260",
    // while a forwarder's connections are counted "活动连接：2 个连接", and on failure, while
    // the target is unreachable or while the cached target is in use the cause in one short
    // line.
    // shownStatus is the status the window shows (an operation's interim one included).
    static QString trayToolTip(BrevantCore::ServiceStatus shownStatus,
                               const BrevantCore::ServiceSnapshot& snapshot);
    // The longest cause line of the tool tip, in characters; longer ones end in "…".
    static constexpr int toolTipCauseLength = 60;
};

} // namespace BrevantApp
