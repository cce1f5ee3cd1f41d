/*
 * Keeps one Member for each usable additional entry and takes it through start, change and stop.
 * ForwarderFleet::follow compares the new entries with followed_ and then removes, adds or queues
 * applySavedConfig; add builds the member from the factory's parts and queues its load, then a
 * port re-read, and then starts its monitor. A stop goes through the member's own actions and
 * comes back to memberQuit, which drops removed members and counts down quitsPending_ until quit's
 * callback runs. Once quitting_ is set, follow changes nothing more.
 */
#include "BrevantApp/Service/ForwarderFleet.h"

#include "BrevantApp/Notify/NamedNotifier.h"
#include "BrevantApp/Notify/ServiceNotifier.h"
#include "BrevantApp/Service/ClosableTargetResolver.h"
#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/ForwarderWatchdog.h"
#include "BrevantApp/Service/HealthMonitor.h"
#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantCore/Process/ConnectProbing.h"
#include "BrevantCore/Process/PidfdExitWatcher.h"
#include "BrevantCore/Service/ConfigPersistence.h"
#include "BrevantCore/Service/ServiceController.h"

#include <algorithm>

namespace BrevantApp {

using BrevantCore::ForwarderKey;
using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;

ForwarderFleet::Member::Member(std::string name, MemberParts parts, LogPreview& logs,
                               const std::filesystem::path& socat, std::function<void()> quitDone)
    : name_(std::move(name)), forwarderExits_(std::move(parts.forwarderExits))
{
    // Stays empty without lookups; ControllerQueue::close then cancels the current lookup through
    // the controller instead. The lambda holds its own shared pointers, so the resolver and the
    // probe live as long as the queue may need them.
    std::function<void()> endLookups;
    if (parts.lookups) {
        // Quitting waits neither for a hung discovery server nor for a target that never answers.
        endLookups = [lookups = parts.lookups, probe = parts.targetProbe] {
            lookups->close();
            if (probe) {
                probe->close();
            }
        };
    }
    // Each object takes references to ones built before it. The fields are declared in the same
    // order, so destruction runs in reverse and no object outlives what it refers to.
    queue_ = std::make_unique<ControllerQueue>(std::move(parts.controller), std::move(endLookups));
    state_ = std::make_unique<ServiceState>(socat);
    channel_ = std::make_unique<ServiceChannel>(*queue_, *state_, logs);
    monitor_ = std::make_unique<HealthMonitor>(*channel_, *state_, std::move(parts.healthMonitorScheduler));
    actions_ = std::make_unique<ServiceActions>(*channel_, *state_, logs, *monitor_, std::move(quitDone));
    if (forwarderExits_) {
        // The interval is handed over as a function, so the watchdog can read the currently saved
        // value rather than the one at construction.
        watchdog_ = std::make_unique<ForwarderWatchdog>(
            *channel_, [this] { return state_->savedConfig().checkIntervalSeconds; });
        // The captured raw pointer is valid only as long as the watchdog, which is why the
        // destructor clears this handler before any field is destroyed.
        forwarderExits_->setHandler(
            [watchdog = watchdog_.get()](std::int32_t pid) { watchdog->forwarderExited(pid); });
    }
    if (parts.desktopNotifier) {
        desktopNotifier_ =
            std::make_unique<NamedNotifier>(QString::fromStdString(name_), std::move(parts.desktopNotifier));
        serviceNotifier_ = std::make_unique<ServiceNotifier>(*desktopNotifier_);
        QObject::connect(channel_.get(), &ServiceChannel::snapshotApplied, state_.get(),
                         [this](const ServiceSnapshot& snapshot, SnapshotOrigin origin) {
                             // As the first forwarder's: a re-read of the port never tells anything.
                             if (origin == SnapshotOrigin::refresh) {
                                 return;
                             }
                             // Only a check may count towards the policy's thresholds; a save or
                             // another action of the user just keeps it up to date.
                             serviceNotifier_->observe(snapshot, isCheck(origin)
                                                                     ? NotificationPolicy::Origin::check
                                                                     : NotificationPolicy::Origin::action);
                         });
    }
}

ForwarderFleet::Member::~Member()
{
    if (forwarderExits_) {
        // Waits for a report in progress; none reaches the watchdog after this.
        forwarderExits_->setHandler(nullptr);
    }
    // The monitor stops first, so that it asks for no further checks while shutdown lets the
    // queued operations finish.
    monitor_->stop();
    // A stop already queued still runs; its result is dropped.
    queue_->shutdown();
}

ForwarderFleet::ForwarderFleet(Factory factory, std::shared_ptr<BrevantCore::ConfigPersistence> persistence,
                               LogPreview& logs, std::filesystem::path socatExecutable, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), persistence_(std::move(persistence)), logs_(logs),
      socatExecutable_(std::move(socatExecutable))
{
}

ForwarderFleet::~ForwarderFleet() = default;

ForwarderFleet::Member* ForwarderFleet::find(const std::string& name) const
{
    // Searches the active members only. One in leaving_ counts as gone, so an entry added again
    // under its name gets a new member.
    const auto it = std::find_if(members_.begin(), members_.end(),
                                 [&](const auto& member) { return member->name() == name; });
    return it == members_.end() ? nullptr : it->get();
}

void ForwarderFleet::follow(const BrevantCore::ForwarderConfig& saved)
{
    // followed_ starts empty, so a first configuration without additional entries also returns
    // here.
    if (quitting_ || !factory_ || saved.additionalForwarders == followed_) {
        return;
    }
    // The settings each forwarder was last given. Not its own state's view: a forwarder that
    // has not told its first snapshot yet holds none, and every entry would look changed.
    auto previous = saved;
    previous.additionalForwarders = followed_;
    followed_ = saved.additionalForwarders;
    // Only usable entries give a name, while followed_ keeps them all. An entry that becomes
    // unusable is therefore removed just like a deleted one. With members a and b and the new
    // names b and c, a leaves, b is compared and c is added.
    std::vector<std::string> names;
    for (const auto& entry : saved.additionalForwarders) {
        if (entry.isUsable()) {
            names.push_back(entry.name);
        }
    }
    // Names are collected first because remove erases from members_, which would invalidate the
    // iteration over it.
    std::vector<std::string> gone;
    for (const auto& member : members_) {
        if (std::find(names.begin(), names.end(), member->name()) == names.end()) {
            gone.push_back(member->name());
        }
    }
    for (const auto& name : gone) {
        remove(name);
    }
    for (const auto& name : names) {
        auto* member = find(name);
        if (!member) {
            add(name);
            continue;
        }
        // A changed entry restarts only its own forwarder, and only when it runs.
        const auto before = BrevantCore::ConfigPersistence::viewOf(previous, ForwarderKey::additional(name));
        const auto after = BrevantCore::ConfigPersistence::viewOf(saved, ForwarderKey::additional(name));
        // Both views must exist for a comparison. The earlier view is copied into the operation,
        // which runs later on the member's worker, when the local previous is gone.
        if (before && after && !(*before == *after)) {
            member->channel().call(
                &member->state(),
                [before = *before](ServiceController& controller) {
                    return controller.applySavedConfig(before);
                },
                SnapshotOrigin::save);
        }
    }
    // The configuration's order, which the window and the status follow.
    std::stable_sort(members_.begin(), members_.end(), [&](const auto& a, const auto& b) {
        return std::find(names.begin(), names.end(), a->name()) <
               std::find(names.begin(), names.end(), b->name());
    });
    // Sent after removing, adding and sorting, so directly connected listeners see the finished
    // list.
    emit changed();
}

void ForwarderFleet::add(const std::string& name)
{
    auto parts = factory_(ForwarderKey::additional(name), persistence_);
    auto member = std::make_unique<Member>(name, std::move(parts), logs_, socatExecutable_,
                                           [this, name] { memberQuit(name); });
    // Growing or sorting members_, or moving the member to leaving_, moves only the owning
    // pointer, so this raw pointer stays valid until the member is destroyed.
    auto* added = member.get();
    connect(&added->state(), &ServiceState::changed, this, &ForwarderFleet::changed);
    members_.push_back(std::move(member));
    // As the first forwarder starts: load (auto start), re-read the listener, then the checks.
    added->channel().call(
        &added->state(), [](ServiceController& controller) { return controller.load(true); },
        SnapshotOrigin::startUp,
        [this, added](const ServiceSnapshot&) {
            // The start-up is told once, by its load: this is only the port re-read.
            added->channel().call(
                &added->state(),
                [](ServiceController& controller) { return controller.refreshRuntimeStatus(); },
                SnapshotOrigin::refresh,
                [this, added](const ServiceSnapshot&) {
                    // Quitting may have begun while the re-read was waiting or running; the
                    // periodic checks must not start after that.
                    if (!quitting_) {
                        added->monitor().start();
                    }
                });
        });
}

void ForwarderFleet::remove(const std::string& name)
{
    const auto it = std::find_if(members_.begin(), members_.end(),
                                 [&](const auto& member) { return member->name() == name; });
    if (it == members_.end()) {
        return;
    }
    // The member has to outlive its own stop, so ownership passes to leaving_ before quit is
    // called; memberQuit later finds it there by name.
    auto member = std::move(*it);
    members_.erase(it);
    auto* leaving = member.get();
    leaving_.push_back(std::move(member));
    // Stopped through its own queue, behind what it already has; dropped once stopped.
    leaving->actions().quit();
}

void ForwarderFleet::quit(std::function<void()> done)
{
    if (quitting_) {
        return;
    }
    quitting_ = true;
    quitDone_ = std::move(done);
    // Members already leaving are counted but not told to quit again, since remove did that. With
    // two active and one leaving, three reports must arrive before the callback runs.
    quitsPending_ = members_.size() + leaving_.size();
    if (quitsPending_ == 0) {
        quitDone_();
        return;
    }
    for (const auto& member : members_) {
        member->actions().quit();
    }
}

void ForwarderFleet::memberQuit(const std::string& name)
{
    // Called from inside the member's own queue continuation: it is dropped afterwards.
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            const auto it = std::find_if(leaving_.begin(), leaving_.end(),
                                         [&](const auto& member) { return member->name() == name; });
            if (it != leaving_.end()) {
                leaving_.erase(it);
            }
            // Dropping a leaving member and counting its report happen in the same queued step, so
            // a removal that finishes around the start of quit is either gone before the count or
            // still included in it. Active members that have quit stay in members_ until the fleet
            // is destroyed.
            if (quitting_ && quitsPending_ > 0 && --quitsPending_ == 0) {
                quitDone_();
            }
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace BrevantApp
