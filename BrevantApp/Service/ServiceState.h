#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/ServiceStatus.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace BrevantApp {

// What the service is doing, as the window and the tray show it: the last snapshot the
// controller handed back, the Chinese display texts derived from it, and the interim status
// of the user's operations still on their way through the controller ("启动中" from the click
// on start until its snapshot comes back). One change signal for all of it, emitted once per
// applied snapshot (and only when something shown changed), so a view redraws once.
// UI thread only.
class ServiceState : public QObject {
    Q_OBJECT

public:
    // socatExecutable: the forwarder executable the controller runs, shown on the status page;
    // bundledSocat: where the copy shipped with Quorel would be (empty: none is shipped).
    explicit ServiceState(std::filesystem::path socatExecutable, std::filesystem::path bundledSocat = {},
                          QObject* parent = nullptr);

    // Takes over a snapshot; its status shows unless a user operation is still in flight.
    // The application hands snapshots over through ServiceChannel only.
    void apply(const BrevantCore::ServiceSnapshot& snapshot);

    // A user operation has been asked for: status() reads interim until endOperation(),
    // the newest operation winning. Returns the operation's number.
    std::uint64_t beginOperation(BrevantCore::ServiceStatus interim);
    // The operation is over (its snapshot, if any, applied with the same change signal).
    void endOperation(std::uint64_t operation, const BrevantCore::ServiceSnapshot* result = nullptr);

    // The status shown: the interim one of the newest operation in flight, else the snapshot's.
    BrevantCore::ServiceStatus status() const;
    // The forwarder runs (as shown) but its target has failed failureThreshold probes in a row.
    bool targetUnreachable() const;
    // The status whose colour and symbols the views draw: failed while the target is
    // unreachable (the forwarder runs but forwards nowhere), else status().
    BrevantCore::ServiceStatus toneStatus() const;
    // The last snapshot applied (defaults before the first).
    const BrevantCore::ServiceSnapshot& snapshot() const { return snapshot_; }
    // The configuration as the controller last reported it: the saved one.
    const BrevantCore::ForwarderConfig& savedConfig() const { return snapshot_.config; }
    const std::optional<BrevantCore::TargetEndpoint>& currentTarget() const
    {
        return snapshot_.currentTarget;
    }

    // "尚未检查" until a snapshot carries a check time, then that time ("14:05:09").
    QString lastCheckText() const { return lastCheckText_; }
    // The snapshot's error text, or "无".
    QString lastErrorText() const { return lastErrorText_; }
    // The listener's pid, or "无".
    QString processIdentifierText() const { return processIdentifierText_; }
    // Who listens on the local port; "未检测" before the first snapshot.
    QString socatRuntimeText() const { return socatRuntimeText_; }
    QString socatExecutableText() const { return socatExecutableText_; }
    // Which socat runs, looked at afresh with every snapshot (so at start-up and after every
    // start): "已内置", "系统 socat：/usr/bin/socat", or "未找到 socat，请安装 socat 软件包".
    QString forwarderExecutableText() const { return forwarderExecutableText_; }

signals:
    void changed();
    // Only the open connections changed (snapshot().connections); changed() is not emitted
    // then. Every changed() may carry a new count as well.
    void connectionsChanged();

private:
    struct Shown;
    Shown shown() const;
    void take(const BrevantCore::ServiceSnapshot& snapshot);

    BrevantCore::ServiceSnapshot snapshot_;
    QString lastCheckText_;
    QString lastErrorText_;
    QString processIdentifierText_;
    QString socatRuntimeText_;
    QString socatExecutableText_;
    std::filesystem::path socatExecutable_;
    std::filesystem::path bundledSocat_;
    QString forwarderExecutableText_;
    std::map<std::uint64_t, BrevantCore::ServiceStatus> operations_;
    std::uint64_t lastOperation_ = 0;
};

} // namespace BrevantApp
