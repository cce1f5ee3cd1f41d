#include "BrevantApp/Texts/DisplayTexts.h"

namespace BrevantApp {

QString DisplayTexts::listenAddressText(const BrevantCore::ForwarderConfig& config)
{
    // QString::number never groups digits, whatever the locale.
    return QString::fromStdString(config.listenHost) + QLatin1Char(':') + QString::number(config.listenPort);
}

QString DisplayTexts::runtimeDisplayText(const QString& socatRuntimeText)
{
    QString text = socatRuntimeText;
    text.replace(QStringLiteral("App 启动的 socat"), QStringLiteral("App 启动的转发进程"));
    text.replace(QStringLiteral("检测到已有 socat"), QStringLiteral("检测到已有转发进程"));
    return text;
}

QString DisplayTexts::targetText(const std::optional<BrevantCore::TargetEndpoint>& target)
{
    if (!target) {
        return QStringLiteral("尚未解析");
    }
    return QString::fromStdString(target->host()) + QLatin1Char(':') + QString::number(target->port());
}

QString DisplayTexts::initiatorCommand(const BrevantCore::ForwarderConfig& config)
{
    QString host = QString::fromStdString(config.listenHost);
    if (host.contains(QLatin1Char(':'))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    return QStringLiteral("iscsiadm -m discovery -t sendtargets -p %1:%2").arg(host).arg(config.listenPort);
}

bool DisplayTexts::hasPlaceholderDiscoveryURL(const BrevantCore::ForwarderConfig& config)
{
    return config.discoveryURL == BrevantCore::ForwarderConfig::defaultDiscoveryURL();
}

} // namespace BrevantApp
