#pragma once

#include "BrevantCore/Support/BrevantError.h"

#include <cstdint>
#include <string>

namespace BrevantCore {

// Failures of the forwarder manager itself.
class SocatManagerError : public BrevantError {
public:
    enum class Case {
        portOccupiedByUnknownProcess,
        processAlreadyRunning,
        noTrackedProcess,
        targetIsListenEndpoint,
        processExitedAtStart,
        processNotListening
    };

    static SocatManagerError portOccupiedByUnknownProcess(std::string host, std::int64_t port)
    {
        return SocatManagerError(Case::portOccupiedByUnknownProcess, std::move(host), port);
    }
    static SocatManagerError processAlreadyRunning()
    {
        return SocatManagerError(Case::processAlreadyRunning, {}, 0);
    }
    static SocatManagerError noTrackedProcess() { return SocatManagerError(Case::noTrackedProcess, {}, 0); }
    // The target (its host and port as given) leads back into the forwarder's own listener.
    static SocatManagerError targetIsListenEndpoint(std::string host, std::int64_t port)
    {
        return SocatManagerError(Case::targetIsListenEndpoint, std::move(host), port);
    }
    // The forwarder ended before it listened: how it ended ("status 1", "signal 9") and
    // the last error line it wrote.
    static SocatManagerError processExitedAtStart(std::string exit, std::string lastErrorLine)
    {
        SocatManagerError error(Case::processExitedAtStart, {}, 0);
        error.exit_ = std::move(exit);
        error.message_ = std::move(lastErrorLine);
        return error;
    }
    // The forwarder still ran but did not accept connections within the start wait.
    static SocatManagerError processNotListening(std::string host, std::int64_t port)
    {
        return SocatManagerError(Case::processNotListening, std::move(host), port);
    }

    Case kind() const { return kind_; }
    const std::string& host() const { return host_; }
    std::int64_t port() const { return port_; }
    const std::string& exit() const { return exit_; }
    const std::string& message() const { return message_; }

    // `portOccupiedByUnknownProcess(host: "127.0.0.1", port: 18082)`, `processAlreadyRunning`,
    // `noTrackedProcess`, `targetIsListenEndpoint(host: "localhost", port: 18082)`,
    // `processExitedAtStart(exit: "status 1", message: "… E bind(…): …")`,
    // `processNotListening(host: "127.0.0.1", port: 18082)`.
    std::string description() const override;
    bool operator==(const SocatManagerError& other) const;

private:
    SocatManagerError(Case kind, std::string host, std::int64_t port)
        : kind_(kind), host_(std::move(host)), port_(port)
    {
    }
    Case kind_;
    std::string host_;
    std::int64_t port_;
    std::string exit_;
    std::string message_;
};

} // namespace BrevantCore
