#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace BrevantCore {

// Who listens on the local port: Quorel's own forwarder, a forwarder started elsewhere,
// another program ("unknown" with pid 0 when only a connect test found it), or nobody.
class SocatRuntimeStatus {
public:
    enum class Case { trackedSocat, externalSocat, occupiedByUnknownProcess, notListening };

    static SocatRuntimeStatus trackedSocat(std::int32_t pid) { return {Case::trackedSocat, {}, pid}; }
    static SocatRuntimeStatus externalSocat(std::int32_t pid) { return {Case::externalSocat, {}, pid}; }
    static SocatRuntimeStatus occupiedByUnknownProcess(std::string name, std::int32_t pid)
    {
        return {Case::occupiedByUnknownProcess, std::move(name), pid};
    }
    static SocatRuntimeStatus notListening() { return {Case::notListening, {}, 0}; }

    Case kind() const { return kind_; }
    // The carried pid; 0 for notListening.
    std::int32_t pid() const { return pid_; }
    // The occupant's command name; empty for the other cases.
    const std::string& name() const { return name_; }
    // The pid when there is one worth showing: absent for notListening and for pid 0.
    std::optional<std::int32_t> processIdentifier() const;
    bool isSocat() const { return kind_ == Case::trackedSocat || kind_ == Case::externalSocat; }

    // Text used in log lines: "trackedSocat(pid=42)", "occupiedByUnknownProcess(name=nc, pid=7)", ...
    std::string logText() const;

    bool operator==(const SocatRuntimeStatus& other) const = default;

private:
    SocatRuntimeStatus(Case kind, std::string name, std::int32_t pid)
        : kind_(kind), name_(std::move(name)), pid_(pid)
    {
    }
    Case kind_;
    std::string name_;
    std::int32_t pid_;
};

} // namespace BrevantCore
