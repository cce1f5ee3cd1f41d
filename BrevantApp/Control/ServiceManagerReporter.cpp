/*
 * Turns the service's signals and a timer into messages for the service manager. The constructor
 * connects the end of the start-up, state changes and the start of quitting to sends, and starts
 * the watchdog timer when an interval is given. sendStatus words the current state through
 * statusLine and drops a line equal to the last one it sent, which lastStatus_ remembers.
 * stopping_ silences state changes once quitting has begun. pingWatchdog holds its message back
 * while any forwarder's worker is stuck.
 */
#include "BrevantApp/Control/ServiceManagerReporter.h"

#include "BrevantApp/Control/StatusReport.h"
#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/ForwarderFleet.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantCore/Service/ServiceSnapshot.h"
#include "BrevantCore/Support/ServiceManagerNotifier.h"

#include <cstdlib>
#include <string>

namespace BrevantApp {

using BrevantCore::ServiceStatus;

namespace {

// One line for the manager: an error text may quote a server and must not end the
// assignment or start another one.
QString oneLine(const std::string& text)
{
    // Each control character becomes a space and simplified then joins runs of them: "refused", a
    // line break, a tab and "by host" end up as "refused by host".
    QString line = QString::fromStdString(text);
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    return line.simplified();
}

} // namespace

ServiceManagerReporter::ServiceManagerReporter(ServiceRuntime& runtime,
                                               std::unique_ptr<BrevantCore::ServiceManagerNotifier> notifier,
                                               std::optional<std::chrono::microseconds> watchdogInterval,
                                               std::chrono::milliseconds stallBound, QObject* parent)
    : QObject(parent), runtime_(runtime), notifier_(std::move(notifier)), stallBound_(stallBound)
{
    connect(&runtime_, &ServiceRuntime::startupFinished, this, [this] { sendStatus("READY=1\n"); });
    connect(&runtime_.state(), &ServiceState::changed, this, [this] {
        // State changes during the shutdown would otherwise replace the Stopping status that the
        // quitStarted handler sends.
        if (!stopping_) {
            sendStatus();
        }
    });
    connect(&runtime_.actions(), &ServiceActions::quitStarted, this, [this] {
        stopping_ = true;
        notifier_->send("STOPPING=1\nSTATUS=Stopping");
    });
    if (watchdogInterval && watchdogInterval->count() > 0) {
        // Half the manager's pace, as it asks, so one late ping is no miss.
        const auto half = std::chrono::duration_cast<std::chrono::milliseconds>(*watchdogInterval / 2);
        // An interval of 30 s gives a ping every 15 s. One below 2 ms would come out as 0, which
        // makes a QTimer fire on every pass of the event loop, so 1 ms is the least.
        watchdogTimer_.setInterval(std::max(half, std::chrono::milliseconds(1)));
        watchdogTimer_.setTimerType(Qt::PreciseTimer);
        connect(&watchdogTimer_, &QTimer::timeout, this, &ServiceManagerReporter::pingWatchdog);
        watchdogTimer_.start();
        // The timer first fires only after a full interval, so the first ping is sent by hand.
        pingWatchdog();
    }
}

ServiceManagerReporter::~ServiceManagerReporter() = default;

std::unique_ptr<ServiceManagerReporter> ServiceManagerReporter::fromEnvironment(ServiceRuntime& runtime)
{
    const auto address = BrevantCore::ServiceManagerNotifier::takeSocketAddressFromEnvironment();
    const auto interval = BrevantCore::ServiceManagerNotifier::takeWatchdogIntervalFromEnvironment();
    if (!address) {
        return nullptr;
    }
    std::chrono::milliseconds stallBound = defaultStallBound;
    bool ok = false;
    // "90" gives a bound of 90 s; "0", "-5", "1m" or an unset variable keep the default.
    const int seconds = qEnvironmentVariableIntValue("QUOREL_WATCHDOG_STALL_SECONDS", &ok);
    if (ok && seconds >= 1) {
        stallBound = std::chrono::seconds(seconds);
    }
    std::optional<std::chrono::microseconds> watchdog;
    if (interval) {
        watchdog = std::chrono::microseconds(*interval);
    }
    return std::make_unique<ServiceManagerReporter>(
        runtime, std::make_unique<BrevantCore::ServiceManagerNotifier>(*address), watchdog, stallBound);
}

QString ServiceManagerReporter::statusLine(ServiceStatus status, const BrevantCore::ServiceSnapshot& snapshot)
{
    switch (status) {
    case ServiceStatus::running: {
        QString line = QStringLiteral("Forwarding ") +
                       StatusReport::endpointText(snapshot.config.listenHost, snapshot.config.listenPort);
        if (snapshot.currentTarget) {
            line += QStringLiteral(" -> ") + StatusReport::endpointText(snapshot.currentTarget->host(),
                                                                        snapshot.currentTarget->port());
        }
        // A missing probe result adds nothing, since it says neither that the target answers nor
        // that it does not. An unreachable target leaves the service running, so the trouble is
        // appended to the forwarding line instead of replacing it.
        if (const auto& reachability = snapshot.targetReachability;
            reachability && !reachability->reachable) {
            line += QStringLiteral(" (target unreachable");
            if (reachability->lastFailure) {
                line += QStringLiteral(": ") + oneLine(reachability->lastFailure->detail);
            }
            line += QLatin1Char(')');
        }
        return line;
    }
    case ServiceStatus::failed:
        return QStringLiteral("Failed: ") +
               (snapshot.lastError ? oneLine(*snapshot.lastError) : QStringLiteral("unknown cause"));
    case ServiceStatus::starting:
        return QStringLiteral("Starting");
    case ServiceStatus::stopping:
        return QStringLiteral("Stopping");
    case ServiceStatus::checking:
        return QStringLiteral("Checking");
    // Leaves the switch, so the return after it also covers a value that matches no case.
    case ServiceStatus::stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

void ServiceManagerReporter::sendStatus(const char* before)
{
    const QString status = statusLine(runtime_.state().status(), runtime_.state().snapshot());
    // Many state changes leave the line as it was, and those are not sent again. Text in before
    // must go out even then, or READY=1 could be lost. lastStatus_ starts empty and statusLine
    // never returns an empty line, so the first status is always sent.
    if (!before && status == lastStatus_) {
        return;
    }
    lastStatus_ = status;
    // before brings its own line end, so the start-up message holds READY=1 and STATUS= as two
    // assignments on two lines.
    notifier_->send(std::string(before ? before : "") + "STATUS=" + status.toStdString());
}

void ServiceManagerReporter::pingWatchdog()
{
    // Called by a timer on this object's thread, so a blocked event loop stops the pings just as a
    // stuck worker does.
    const auto now = std::chrono::steady_clock::now();
    const auto stuck = [this, now](const ControllerQueue& queue) {
        const auto busySince = queue.workerBusySince();
        // No start time counts as not stuck, however long the queue has been quiet. With a bound
        // of 45 s, a worker busy for 44 s still passes and one busy for 46 s does not.
        return busySince && now - *busySince > stallBound_;
    };
    // Every forwarder has a worker of its own; any one of them stuck is work that has stopped.
    if (stuck(runtime_.queue())) {
        return;
    }
    for (const auto& member : runtime_.fleet().members()) {
        if (stuck(member->queue())) {
            return;
        }
    }
    // Nothing remembers an earlier stall: once the long operation ends, the next tick pings again.
    notifier_->send("WATCHDOG=1");
}

} // namespace BrevantApp
