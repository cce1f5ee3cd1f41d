/*
 * Maps an error kind to a sentence the user can act on, and falls back to the raw description when
 * there is no kind. The sentences are looked up with tr at each call, so they follow the language
 * installed at that moment. NotificationTexts builds its cause lines on explain.
 */
#include "BrevantApp/Texts/ErrorExplanations.h"

namespace BrevantApp {

using BrevantCore::ServiceErrorKind;

QString ErrorExplanations::text(ServiceErrorKind kind)
{
    switch (kind) {
    case ServiceErrorKind::discoveryUnreachable:
        return tr("无法连接动态地址接口，请检查网络和接口地址。");
    case ServiceErrorKind::discoveryTimedOut:
        return tr("动态地址接口响应超时，服务器可能繁忙或网络不通。");
    case ServiceErrorKind::missingLocation:
        return tr("动态地址接口的应答没有 Location 头，无法得知目标地址。");
    case ServiceErrorKind::badLocation:
        return tr("动态地址接口返回的 Location 不是有效的目标地址。");
    case ServiceErrorKind::notHTTP:
        return tr("动态地址接口返回的不是 HTTP 应答，请检查接口地址和端口。");
    case ServiceErrorKind::tlsUntrusted:
        return tr("动态地址接口的 TLS 证书不受信任。");
    case ServiceErrorKind::portOccupied:
        return tr("本地监听端口已被其他程序占用，请关闭该程序或更换端口。");
    case ServiceErrorKind::socatMissing:
        return tr("未找到 socat，请安装 socat 软件包。");
    case ServiceErrorKind::socatNotRunnable:
        return tr("socat 无法运行，请检查文件的执行权限或重新安装 socat。");
    case ServiceErrorKind::socatExitedAtOnce:
        // This sentence points to the description, so whoever shows it has to show the exact
        // description as well, as NotificationTexts::causeLines does.
        return tr("socat 启动后立即退出，原因见错误描述。");
    case ServiceErrorKind::socatNotListening:
        return tr("socat 已启动，但没有在本地端口上开始监听。");
    case ServiceErrorKind::targetIsListenAddress:
        return tr("动态地址接口给出的目标就是本机监听地址，转发会指向自己，已拒绝。");
    case ServiceErrorKind::invalidListenPort:
        return tr("本地监听端口无效，请使用 1024 到 65535 之间的端口。");
    case ServiceErrorKind::configNotWritable:
        return tr("配置文件无法写入，请检查配置目录的权限和磁盘空间。");
    }
    // Reached only by a value outside the listed kinds. The switch has no default, which lets a
    // compiler warn when a new kind lacks its text.
    return {};
}

QString ErrorExplanations::explain(const std::optional<ServiceErrorKind>& kind, const QString& description)
{
    return kind ? text(*kind) : description;
}

} // namespace BrevantApp
