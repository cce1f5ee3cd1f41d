/*
 * Turns each controller snapshot into the texts the views draw and lays the interim statuses of
 * running operations over it. Changes follow one pattern: copy what is shown, alter the fields,
 * compare, and emit at most one signal. A changeable field that a view draws therefore has to be
 * part of Shown, or its change goes unannounced.
 */
#include "BrevantApp/Service/ServiceState.h"

#include "BrevantApp/Texts/ForwarderExecutable.h"
#include "BrevantApp/Texts/StatusTexts.h"

#include <tuple>

namespace BrevantApp {

using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;

namespace {

// Looked up when used: the translation is installed after static initialisation.
QString noneText()
{
    return ServiceState::tr("无");
}

} // namespace

// Everything a view may draw, compared before and after a change to decide on the signal.
struct ServiceState::Shown {
    ServiceStatus status;
    ServiceSnapshot snapshot;
    QString lastCheck;
    QString lastError;
    QString processIdentifier;
    QString runtime;
    QString forwarderExecutable;

    bool operator==(const Shown& other) const
    {
        return std::tie(status, snapshot, lastCheck, lastError, processIdentifier, runtime,
                        forwarderExecutable) == std::tie(other.status, other.snapshot, other.lastCheck,
                                                         other.lastError, other.processIdentifier,
                                                         other.runtime, other.forwarderExecutable);
    }
};

// The path's text is taken before the parameter is moved from, while the executable check reads
// the members because both parameters are spent by then. The declaration order in the class
// guarantees this, not the order written here.
ServiceState::ServiceState(std::filesystem::path socatExecutable, std::filesystem::path bundledSocat,
                           QObject* parent)
    : QObject(parent), lastCheckText_(tr("尚未检查")), lastErrorText_(noneText()),
      processIdentifierText_(noneText()), socatRuntimeText_(tr("未检测")),
      socatExecutableText_(QString::fromStdString(socatExecutable.string())),
      socatExecutable_(std::move(socatExecutable)), bundledSocat_(std::move(bundledSocat)),
      forwarderExecutableText_(ForwarderExecutable::check(socatExecutable_, bundledSocat_).text())
{
}

// Uses status() rather than snapshot_.status, so an operation beginning or ending counts as a
// difference. The executable path's text is left out because it is fixed at construction.
ServiceState::Shown ServiceState::shown() const
{
    return Shown{status(),
                 snapshot_,
                 lastCheckText_,
                 lastErrorText_,
                 processIdentifierText_,
                 socatRuntimeText_,
                 forwarderExecutableText_};
}

// Emits nothing itself: callers copy shown() beforehand and compare afterwards.
void ServiceState::take(const ServiceSnapshot& snapshot)
{
    snapshot_ = snapshot;
    lastErrorText_ = snapshot.lastError ? QString::fromStdString(*snapshot.lastError) : noneText();
    processIdentifierText_ =
        snapshot.processIdentifier ? QString::number(*snapshot.processIdentifier) : noneText();
    socatRuntimeText_ = StatusTexts::runtimeText(snapshot.socatRuntimeStatus);
    forwarderExecutableText_ = ForwarderExecutable::check(socatExecutable_, bundledSocat_).text();
    // A snapshot without a check time keeps the last one shown ("尚未检查" before the first).
    if (snapshot.lastCheckAt) {
        lastCheckText_ = StatusTexts::checkTimeText(*snapshot.lastCheckAt);
    }
}

void ServiceState::apply(const ServiceSnapshot& snapshot)
{
    const Shown before = shown();
    take(snapshot);
    Shown after = shown();
    if (!(after == before)) {
        // The count changes far more often than anything else (the window re-reads it every
        // two seconds): alone it redraws only what shows it, not every view.
        after.snapshot.connections = before.snapshot.connections;
        // With the old count put back in the copy, 2 connections becoming 3 emits
        // connectionsChanged(), while a new pid along with it emits changed() alone.
        if (after == before) {
            emit connectionsChanged();
        } else {
            emit changed();
        }
    }
}

std::uint64_t ServiceState::beginOperation(ServiceStatus interim)
{
    const Shown before = shown();
    // Numbers start at 1 and rise, so the map's last key is the newest operation.
    const std::uint64_t operation = ++lastOperation_;
    operations_[operation] = interim;
    if (!(shown() == before)) {
        emit changed();
    }
    return operation;
}

void ServiceState::endOperation(std::uint64_t operation, const ServiceSnapshot* result)
{
    const Shown before = shown();
    // The interim status goes and the result arrives before a single comparison, so views never
    // see the old snapshot's status in between.
    operations_.erase(operation);
    if (result) {
        take(*result);
    }
    if (!(shown() == before)) {
        emit changed();
    }
}

ServiceStatus ServiceState::status() const
{
    // With operations 4 and 5 in flight, 5 decides; if 5 ends first, the status of 4 shows again.
    return operations_.empty() ? snapshot_.status : operations_.rbegin()->second;
}

bool ServiceState::targetUnreachable() const
{
    const auto& reachability = snapshot_.targetReachability;
    // An interim status makes this false, and so does a snapshot without a reachability result.
    return status() == ServiceStatus::running && reachability && !reachability->reachable;
}

ServiceStatus ServiceState::toneStatus() const
{
    return targetUnreachable() ? ServiceStatus::failed : status();
}

} // namespace BrevantApp
