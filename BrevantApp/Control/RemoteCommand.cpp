#include "BrevantApp/Control/RemoteCommand.h"

#include "BrevantApp/Control/ControlClient.h"
#include "BrevantApp/Control/SingleInstance.h"
#include "BrevantApp/Control/StatusReport.h"

#include <QJsonDocument>

namespace BrevantApp {

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

int notRunning(std::FILE* err)
{
    print(err, QStringLiteral("Quorel is not running\n"));
    return RemoteCommand::notRunningStatus;
}

} // namespace

int RemoteCommand::run(const CommandLineOptions& options, const QString& lockFolder, std::FILE* out,
                       std::FILE* err, std::chrono::milliseconds timeout)
{
    const QString socket = SingleInstance::recordedSocketPath(lockFolder);
    if (socket.isEmpty()) {
        return notRunning(err);
    }
    const bool quitting = options.command == CommandLineOptions::Command::quit;
    ControlProtocol::Request request{CommandLineOptions::commandName(options.command), {}};
    if (options.command == CommandLineOptions::Command::show) {
        request.activationToken = ControlProtocol::activationTokenFromEnvironment();
    }
    const auto result = ControlClient::send(socket, request, timeout, quitting);
    if (result.failure) {
        switch (*result.failure) {
        case ControlClient::Failure::notRunning:
            return notRunning(err);
        case ControlClient::Failure::refused:
            print(err, QStringLiteral("quorel: refused to talk to the socket: %1\n").arg(result.detail));
            return 1;
        case ControlClient::Failure::noAnswer:
            print(err,
                  QStringLiteral("quorel: Quorel is running but does not answer: %1\n").arg(result.detail));
            return 1;
        case ControlClient::Failure::badReply:
            print(err, QStringLiteral("quorel: unexpected answer from Quorel: %1\n").arg(result.detail));
            return 1;
        }
    }
    const ControlProtocol::Reply& reply = *result.reply;
    if (reply.error) {
        print(err, QStringLiteral("quorel: %1\n").arg(*reply.error));
        return 1;
    }
    if (!CommandLineOptions::reportsStatus(options.command)) {
        return 0;
    }
    if (!reply.status) {
        print(err, QStringLiteral("quorel: Quorel answered without a status\n"));
        return 1;
    }
    print(out, options.json ? QString::fromUtf8(QJsonDocument(*reply.status).toJson(QJsonDocument::Compact)) +
                                  QLatin1Char('\n')
                            : StatusReport::plainText(*reply.status));
    return StatusReport::isFailed(*reply.status) ? 1 : 0;
}

} // namespace BrevantApp
