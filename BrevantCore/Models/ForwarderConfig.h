#pragma once

#include "BrevantCore/Models/AdditionalForwarder.h"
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
        enum class Case { invalidListenPort, emptyForwarderName, duplicateForwarderName, listenAddressInUse };

        static ValidationError invalidListenPort(std::int64_t port)
        {
            return ValidationError(Case::invalidListenPort, port, {}, {});
        }
        static ValidationError emptyForwarderName()
        {
            return ValidationError(Case::emptyForwarderName, 0, {}, {});
        }
        static ValidationError duplicateForwarderName(std::string name)
        {
            return ValidationError(Case::duplicateForwarderName, 0, std::move(name), {});
        }
        // `forwarder` is the name of the forwarder that already listens there.
        static ValidationError listenAddressInUse(std::string host, std::int64_t port, std::string forwarder)
        {
            return ValidationError(Case::listenAddressInUse, port, std::move(forwarder), std::move(host));
        }
        Case kind() const { return kind_; }
        std::int64_t port() const { return port_; }
        // `invalidListenPort(80)`, `emptyForwarderName`, `duplicateForwarderName("backup")`,
        // `listenAddressInUse(host: "127.0.0.1", port: 18082, forwarder: "Default")`.
        std::string description() const override;
        bool operator==(const ValidationError& other) const
        {
            return kind_ == other.kind_ && port_ == other.port_ && name_ == other.name_ &&
                   host_ == other.host_;
        }

    private:
        ValidationError(Case kind, std::int64_t port, std::string name, std::string host)
            : kind_(kind), port_(port), name_(std::move(name)), host_(std::move(host))
        {
        }
        Case kind_;
        std::int64_t port_;
        std::string name_;
        std::string host_;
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
    // What the command line, the log and the JSON status call a first forwarder that was
    // never named; the window shows it in its own language.
    static inline const std::string defaultName = "Default";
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

    // An unchanged copy, or ValidationError for the listen port or the first bad recent port,
    // then for the first usable additional forwarder with a bad port, an empty or taken name
    // or a listen address another forwarder before it has. Rejected entries are not checked.
    ForwarderConfig validated() const;
    // Adds ports to the recent list (oldest first, at most eight, current port last);
    // raises for the first invalid port and then changes nothing.
    void recordListenPorts(const std::vector<std::int64_t>& ports);
    // The recent ports other than the current one, oldest first.
    std::vector<std::int64_t> historicalListenPorts() const;

    bool operator==(const ForwarderConfig& other) const = default;

    nlohmann::json toJson() const;
    // Raises nlohmann::json errors for a missing member or an ill-typed listen address or
    // discovery URL (desktopNotifications may be missing or null, meaning on; language may be
    // missing, and anything but a text there means the desktop's). A setting of another kind
    // holding a value of the wrong type (the pace, threshold, retention, auto start,
    // notifications, target, recent ports, name) takes its default instead, with a line in
    // `warnings` when given: one such slip costs that setting, not the file. Does not validate the
    // listen port (validated() does); the recent list is normalised, dropping bad entries.
    // An additional forwarder that cannot be used becomes a rejected entry (see
    // AdditionalForwarder) instead of failing the decode; `additionalEntryTexts`, when given,
    // are the entries' exact texts in the file, which rejected entries keep.
    static ForwarderConfig fromJson(const nlohmann::json& object,
                                    const std::vector<std::string>& additionalEntryTexts = {},
                                    std::vector<std::string>* warnings = nullptr);

    // The first forwarder's name, or defaultName when it was never named.
    std::string effectiveName() const { return name ? *name : defaultName; }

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
    // The first forwarder's name as the user set it; absent (and not written) until then, so
    // that an unnamed forwarder is shown in the window's language.
    std::optional<std::string> name;
    // The forwarders beyond the first, in the file's order; not written when there are none.
    std::vector<AdditionalForwarder> additionalForwarders;
    // The window's language as the user chose it ("zh_CN", "en"); empty follows the
    // desktop. Optional in the file; kept as written, so a language this build has no
    // translation for survives a save and simply follows the desktop meanwhile.
    std::string language;

private:
    struct Unchecked {};
    ForwarderConfig(Unchecked, std::string listenHost, std::int64_t listenPort, Url discoveryURL,
                    std::int64_t checkIntervalSeconds, std::int64_t failureThreshold, bool autoStart,
                    std::int64_t logRetentionDays, std::optional<TargetEndpoint> target,
                    std::vector<std::int64_t> recentListenPorts);

    static std::vector<std::int64_t> normalizedRecentListenPorts(const std::vector<std::int64_t>& ports,
                                                                 std::int64_t currentPort, std::size_t limit);
    static void validatePorts(const std::vector<std::int64_t>& ports);
    // Raises the first rule additional entry `index` breaks against the first forwarder and
    // the usable entries before it.
    void validateAdditional(std::size_t index) const;
    // Reads "name" and "additionalForwarders" into `config`.
    static void decodeForwarders(ForwarderConfig& config, const nlohmann::json& object,
                                 const std::vector<std::string>& entryTexts);

    friend struct AdditionalForwarder;
    friend class ForwarderConfigTestAccess;
};

} // namespace BrevantCore
