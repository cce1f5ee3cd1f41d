#pragma once

#include "BrevantApp/Notify/DesktopNotifying.h"
#include "BrevantApp/Service/HealthMonitorScheduler.h"
#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Service/ForwarderKey.h"

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BrevantCore {
class ConfigPersistence;
class ConnectProbing;
class PidfdExitWatcher;
class ServiceController;
} // namespace BrevantCore

namespace BrevantApp {

class ClosableTargetResolver;
class ControllerQueue;
class ForwarderWatchdog;
class HealthMonitor;
class LogPreview;
class ServiceActions;
class ServiceChannel;
class ServiceNotifier;
class ServiceState;

// The forwarders beyond the first, each run as the first one is: its own controller on its
// own worker (ControllerQueue), its own state, health monitor, actions and exit watch, so a
// discovery server that hangs for one never holds up another. They share the working
// configuration with the first forwarder and the one log preview. The fleet follows the
// saved configuration: an entry added starts (when it says autoStart), one removed is
// stopped and dropped, one changed is restarted when it runs; the others are not touched.
// UI thread only.
class ForwarderFleet : public QObject {
    Q_OBJECT

public:
    // What one additional forwarder is built from (AppComposition builds the real ones).
    struct MemberParts {
        std::shared_ptr<BrevantCore::ServiceController> controller;
        std::shared_ptr<ClosableTargetResolver> lookups;
        // Closed with the lookups when quitting begins.
        std::shared_ptr<BrevantCore::ConnectProbing> targetProbe;
        std::shared_ptr<BrevantCore::PidfdExitWatcher> forwarderExits;
        std::unique_ptr<HealthMonitorScheduler> healthMonitorScheduler;
        // The forwarder's own way to the desktop's notifications (each forwarder has its own
        // episodes); null: it tells nothing.
        std::unique_ptr<DesktopNotifying> desktopNotifier;
    };
    using Factory = std::function<MemberParts(const BrevantCore::ForwarderKey& key,
                                              std::shared_ptr<BrevantCore::ConfigPersistence> persistence)>;

    class Member {
    public:
        Member(std::string name, MemberParts parts, LogPreview& logs, const std::filesystem::path& socat,
               std::function<void()> quitDone);
        ~Member();
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

        const std::string& name() const { return name_; }
        ControllerQueue& queue() { return *queue_; }
        ServiceChannel& channel() { return *channel_; }
        ServiceState& state() { return *state_; }
        HealthMonitor& monitor() { return *monitor_; }
        ServiceActions& actions() { return *actions_; }

    private:
        std::string name_;
        std::shared_ptr<BrevantCore::PidfdExitWatcher> forwarderExits_;
        std::unique_ptr<ControllerQueue> queue_;
        std::unique_ptr<ServiceState> state_;
        std::unique_ptr<ServiceChannel> channel_;
        std::unique_ptr<HealthMonitor> monitor_;
        std::unique_ptr<ServiceActions> actions_;
        std::unique_ptr<ForwarderWatchdog> watchdog_;
        std::unique_ptr<DesktopNotifying> desktopNotifier_;
        std::unique_ptr<ServiceNotifier> serviceNotifier_;
    };

    ForwarderFleet(Factory factory, std::shared_ptr<BrevantCore::ConfigPersistence> persistence,
                   LogPreview& logs, std::filesystem::path socatExecutable, QObject* parent = nullptr);
    ~ForwarderFleet() override;

    // Brings the fleet to the usable additional forwarders of `saved` (see the class).
    // Nothing once quitting has begun.
    void follow(const BrevantCore::ForwarderConfig& saved);
    // Stops every forwarder of the fleet side by side (each through its own queue, after what
    // it already has queued), then calls `done`; at once when there are none.
    void quit(std::function<void()> done);

    // In the configuration's order.
    const std::vector<std::unique_ptr<Member>>& members() const { return members_; }
    Member* find(const std::string& name) const;

signals:
    // A forwarder was added or removed, or one's state changed.
    void changed();

private:
    void add(const std::string& name);
    void remove(const std::string& name);
    void memberQuit(const std::string& name);

    Factory factory_;
    std::shared_ptr<BrevantCore::ConfigPersistence> persistence_;
    LogPreview& logs_;
    std::filesystem::path socatExecutable_;
    std::vector<std::unique_ptr<Member>> members_;
    // Removed members finishing their stop; dropped when it has returned.
    std::vector<std::unique_ptr<Member>> leaving_;
    // The entries the fleet last followed, so that an unchanged configuration costs nothing.
    std::vector<BrevantCore::AdditionalForwarder> followed_;
    bool quitting_ = false;
    std::size_t quitsPending_ = 0;
    std::function<void()> quitDone_;
};

} // namespace BrevantApp
