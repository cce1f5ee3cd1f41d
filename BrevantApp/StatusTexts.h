#pragma once

#include "BrevantCore/Process/SocatRuntimeStatus.h"

#include <QString>
#include <chrono>

namespace BrevantApp {

// The Chinese display texts the model derives from a snapshot.
class StatusTexts {
public:
    // Who listens on the local port: "App 启动的 socat [PID=42]", "未监听", ...
    static QString runtimeText(const BrevantCore::SocatRuntimeStatus& status);
    // A check time as the zh_CN medium time of day in local time, e.g. "14:05:09".
    static QString checkTimeText(std::chrono::system_clock::time_point time);
};

} // namespace BrevantApp
