/*
 * Composes strings from configuration and target values, holding no state between calls. Wording
 * that goes through tr or translate is looked up at call time, so a string already returned keeps
 * its old language after a switch. Addresses and the command line are the same in every language.
 */
#include "BrevantApp/Texts/DisplayTexts.h"

#include <utility>

namespace BrevantApp {

QString DisplayTexts::listenAddressText(const BrevantCore::ForwarderConfig& config)
{
    // QString::number never groups digits, whatever the locale.
    return QString::fromStdString(config.listenHost) + QLatin1Char(':') + QString::number(config.listenPort);
}

QString DisplayTexts::runtimeDisplayText(const QString& socatRuntimeText)
{
    // The words that name socat, each replaced by the same words for the forwarder, in the
    // language they are shown in.
    static const std::pair<const char*, const char*> renamed[] = {
        {QT_TRANSLATE_NOOP("BrevantApp::StatusTexts", "App 启动的 socat"),
         QT_TRANSLATE_NOOP("BrevantApp::DisplayTexts", "App 启动的转发进程")},
        {QT_TRANSLATE_NOOP("BrevantApp::StatusTexts", "检测到已有 socat"),
         QT_TRANSLATE_NOOP("BrevantApp::DisplayTexts", "检测到已有转发进程")},
    };
    QString text = socatRuntimeText;
    for (const auto& [socat, forwarder] : renamed) {
        // Both phrases are translated at each call, since the static table holds only source text.
        // The input must be in the current language to match: "App 启动的 socat [PID=42]" becomes
        // "App 启动的转发进程 [PID=42]", while "未监听" passes through unchanged.
        text.replace(QCoreApplication::translate("BrevantApp::StatusTexts", socat),
                     QCoreApplication::translate("BrevantApp::DisplayTexts", forwarder));
    }
    return text;
}

QString DisplayTexts::targetText(const std::optional<BrevantCore::TargetEndpoint>& target)
{
    if (!target) {
        return tr("尚未解析");
    }
    return QString::fromStdString(target->host()) + QLatin1Char(':') + QString::number(target->port());
}

QString DisplayTexts::initiatorCommand(const BrevantCore::ForwarderConfig& config)
{
    QString host = QString::fromStdString(config.listenHost);
    // A colon in the host marks an IPv6 address; "::1" with port 3260 gives "[::1]:3260", keeping
    // the port apart from the address.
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
