/*
 * Turns a socat runtime status or a clock time into a short string for display. The two functions
 * share no state and do not call each other. The wording is fixed Chinese that passes through no
 * translator here.
 */
#include "BrevantApp/StatusTexts.h"

#include <QDateTime>
#include <QLocale>

namespace BrevantApp {

using BrevantCore::SocatRuntimeStatus;

QString StatusTexts::runtimeText(const SocatRuntimeStatus& status)
{
    const QString pid = QString::number(status.pid());
    switch (status.kind()) {
    case SocatRuntimeStatus::Case::trackedSocat:
        return QStringLiteral("App 启动的 socat [PID=") + pid + QStringLiteral("]");
    case SocatRuntimeStatus::Case::externalSocat:
        return QStringLiteral("检测到已有 socat [PID=") + pid + QStringLiteral("]");
    case SocatRuntimeStatus::Case::occupiedByUnknownProcess:
        // Pid 0 means the owner of the port is not known, so the text leaves out both name and pid
        // rather than showing "[PID=0]".
        if (status.pid() == 0) {
            return QStringLiteral("端口被未知进程占用");
        }
        return QStringLiteral("端口被 ") + QString::fromStdString(status.name()) +
               QStringLiteral(" 占用 [PID=") + pid + QStringLiteral("]");
    case SocatRuntimeStatus::Case::notListening:
        break;
    }
    return QStringLiteral("未监听");
}

QString StatusTexts::checkTimeText(std::chrono::system_clock::time_point time)
{
    // The clock's tick length depends on the platform, while Qt takes milliseconds. The format
    // then drops the fraction, so 14:05:09.987 shows as 14:05:09.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::LocalTime);
    // The medium time style of zh_CN: 24-hour clock with seconds.
    return QLocale(QLocale::Chinese, QLocale::China).toString(local.time(), QStringLiteral("HH:mm:ss"));
}

} // namespace BrevantApp
