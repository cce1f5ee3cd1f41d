#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Models/Url.h"
#include "BrevantCore/Support/BrevantError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// The whole persisted configuration of the forwarding service, a plain value. Only the
// validating constructor, validated() and recordListenPorts check anything; the other
// fields take any value and are stored unchanged.
class ForwarderConfig {
public:
    class ValidationError : public BrevantError {
    public:
        static ValidationError invalidListenPort(std::int64_t port) { return ValidationError(port); }
        std::int64_t port() const { return port_; }
        // `invalidListenPort(80)`.
        std::string description() const override;
        bool operator==(const ValidationError& other) const { return port_ == other.port_; }

    private:
        explicit ValidationError(std::int64_t port) : port_(port) {}
        std::int64_t port_;
    };

    static inline const std::string defaultListenHost = "127.0.0.1";
    static constexpr std::int64_t defaultListenPort = 18082;
    static const Url& defaultDiscoveryURL();
    static constexpr std::int64_t defaultCheckIntervalSeconds = 60;
    static constexpr std::int64_t defaultFailureThreshold = 3;
    static constexpr bool defaultAutoStart = false;
    static constexpr std::int64_t defaultLogRetentionDays = 1;
    static constexpr bool defaultDesktopNotifications = true;
    static constexpr std::size_t recentListenPortsLimit = 8;
    // Built once on first use; the same value is handed out afterwards.
    static const ForwarderConfig& defaults();

    // Raises ValidationError for an invalid listen port (tested first) or recent port;
    // the recent list is normalised with listenPort as its newest entry.
    ForwarderConfig(std::string listenHost, std::int64_t listenPort, Url discoveryURL,
                    std::int64_t checkIntervalSeconds, std::int64_t failureThreshold, bool autoStart,
                    std::int64_t logRetentionDays, std::optional<TargetEndpoint> target,
                    std::vector<std::int64_t> recentListenPorts);

    static bool isValidListenPort(std::int64_t port) { return port >= 1024 && port <= 65535; }
    static void validateListenPort(std::int64_t port);

    // An unchanged copy, or ValidationError for the listen port or the first bad recent port.
    ForwarderConfig validated() const;
    // Adds ports to the recent list (oldest first, at most eight, current port last);
    // raises for the first invalid port and then changes nothing.
    void recordListenPorts(const std::vector<std::int64_t>& ports);
    // The recent ports other than the current one, oldest first.
    std::vector<std::int64_t> historicalListenPorts() const;

    bool operator==(const ForwarderConfig& other) const = default;

    nlohmann::json toJson() const;
    // Raises nlohmann::json errors for a missing or ill-typed member (desktopNotifications
    // alone may be missing or null, meaning on). Does not validate the
    // listen port (validated() does); the recent list is normalised, dropping bad entries.
    static ForwarderConfig fromJson(const nlohmann::json& object);

    std::string listenHost;
    std::int64_t listenPort;
    Url discoveryURL;
    std::int64_t checkIntervalSeconds;
    std::int64_t failureThreshold;
    bool autoStart;
    std::int64_t logRetentionDays;
    std::optional<TargetEndpoint> target;
    std::vector<std::int64_t> recentListenPorts;
    // Whether failures, recoveries and target moves are announced on the desktop. Not a
    // constructor argument: files written before it existed have no such key and mean on.
    bool desktopNotifications = defaultDesktopNotifications;

private:
    struct Unchecked {};
    ForwarderConfig(Unchecked, std::string listenHost, std::int64_t listenPort, Url discoveryURL,
                    std::int64_t checkIntervalSeconds, std::int64_t failureThreshold, bool autoStart,
                    std::int64_t logRetentionDays, std::optional<TargetEndpoint> target,
                    std::vector<std::int64_t> recentListenPorts);

    static std::vector<std::int64_t> normalizedRecentListenPorts(const std::vector<std::int64_t>& ports,
                                                                 std::int64_t currentPort, std::size_t limit);
    static void validatePorts(const std::vector<std::int64_t>& ports);

    friend class ForwarderConfigTestAccess;
};

} // namespace BrevantCore
