/*
 * Turns one command line into one request and one exit status. run builds the request, and reach
 * finds the live lock holder and its recorded socket, sends the request there and tries again
 * while the socket cannot be reached. run then maps the failure or the reply to a message and a
 * status. Trouble is printed to err and only the status report to out, so a script can read out
 * without sorting messages from it.
 */
#include "BrevantApp/Control/RemoteCommand.h"

#include "BrevantApp/Control/ControlClient.h"
#include "BrevantApp/Control/SingleInstance.h"
#include "BrevantApp/Control/StatusReport.h"

#include <QJsonDocument>
#include <QThread>
#include <algorithm>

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

ControlClient::Result RemoteCommand::reach(const QString& lockFolder, const ControlProtocol::Request& request,
                                           std::chrono::milliseconds timeout, bool waitForClose)
{
    using Clock = std::chrono::steady_clock;
    // Bounds all attempts together, while patience below bounds only the search for a socket. With
    // a timeout of 10 s, no new attempt follows once 5 s have passed, but one begun after 4 s may
    // still wait about 6 s for its answer.
    const auto deadline = Clock::now() + timeout;
    // The instance may be between taking its lock and listening, or may be making its
    // socket again after the file was taken away: while the lock's holder lives, look for
    // its socket a while longer before saying it cannot be reached.
    const auto patience = Clock::now() + std::min(timeout, reachPatience);
    while (true) {
        // The holder and the socket path are read afresh in each round, since the instance may end
        // or record a new path between two attempts.
        const auto holder = SingleInstance::liveLockHolder(lockFolder);
        if (!holder) {
            return ControlClient::Result{std::nullopt, ControlClient::Failure::notRunning, {}};
        }
        const QString socket = SingleInstance::recordedSocketPath(lockFolder);
        ControlClient::Result result{std::nullopt, ControlClient::Failure::notRunning, {}};
        if (!socket.isEmpty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The pause between rounds can run past the deadline: 20 ms left before a 50 ms sleep
            // become about -30, and send is then given 1 ms instead.
            result = ControlClient::send(socket, request, std::max(left, std::chrono::milliseconds(1)),
                                         waitForClose, holder);
        }
        // A reply leaves failure empty, which also differs from notRunning, so success returns
        // here as well. Only notRunning is tried again: the lock holder was alive a moment ago, so
        // here it speaks of the socket and not of the instance.
        if (result.failure != ControlClient::Failure::notRunning) {
            return result;
        }
        // Checked after the attempt, so even a timeout of 0 gets one try.
        if (Clock::now() >= patience) {
            result.failure = ControlClient::Failure::noAnswer;
            result.detail =
                QStringLiteral("it runs as process %1 but its control socket %2 cannot be reached")
                    .arg(*holder)
                    .arg(socket.isEmpty() ? QStringLiteral("(not recorded)") : socket);
            return result;
        }
        QThread::msleep(50);
    }
}

int RemoteCommand::run(const CommandLineOptions& options, const QString& lockFolder, std::FILE* out,
                       std::FILE* err, std::chrono::milliseconds timeout)
{
    // Quit alone waits for the connection to close, which is how the command learns that the
    // instance has ended.
    const bool quitting = options.command == CommandLineOptions::Command::quit;
    ControlProtocol::Request request{CommandLineOptions::commandName(options.command), {}, options.forwarder};
    if (options.command == CommandLineOptions::Command::show) {
        request.activationToken = ControlProtocol::activationTokenFromEnvironment();
    }
    const auto result = reach(lockFolder, request, timeout, quitting);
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
        // An error that brings the list of forwarders ends with 2, one without it with 1.
        if (reply.knownForwarders) {
            // A name the instance does not know is a slip on the command line.
            print(err,
                  QStringLiteral("quorel: the forwarders are: %1\n").arg(reply.knownForwarders->join(", ")));
            return 2;
        }
        return 1;
    }
    if (!CommandLineOptions::reportsStatus(options.command)) {
        return 0;
    }
    if (!reply.status) {
        print(err, QStringLiteral("quorel: Quorel answered without a status\n"));
        return 1;
    }
    // Compact JSON has no line end of its own; the added one keeps each report on a line by
    // itself.
    print(out, options.json ? QString::fromUtf8(QJsonDocument(*reply.status).toJson(QJsonDocument::Compact)) +
                                  QLatin1Char('\n')
                            : StatusReport::plainText(*reply.status));
    // The report was printed either way; the exit status lets a script notice a failed service
    // without parsing it.
    return StatusReport::isFailed(*reply.status) ? 1 : 0;
}

} // namespace BrevantApp
