#pragma once

#include "BrevantCore/Process/ConnectProbing.h"

#include <mutex>

namespace BrevantCore {

// Connects with a non-blocking socket and poll, so that neither a host that never answers
// nor a hung name service holds the caller past the limit, and a cancel wakes the wait at
// once through an eventfd. A name gives every address it resolves to a try, in order, until
// one accepts or the limit is reached; the last failure is the one reported. Numeric
// addresses never go to the name service.
class TcpConnectProbe final : public ConnectProbing {
public:
    // Raises std::system_error when no eventfd can be made.
    TcpConnectProbe();
    ~TcpConnectProbe() override;
    TcpConnectProbe(const TcpConnectProbe&) = delete;
    TcpConnectProbe& operator=(const TcpConnectProbe&) = delete;

    ConnectProbeResult probe(const std::string& host, std::int64_t port,
                             std::chrono::milliseconds limit) override;
    void cancelInFlight() override;
    void close() override;

private:
    class Attempt;

    // Wakes the wait of the probe in flight; drained at the start of every probe, so a cancel
    // that comes when nothing is in flight ends nothing later.
    int wakeFd_ = -1;
    std::mutex mutex_;
    bool inFlight_ = false;
    bool closed_ = false;
};

} // namespace BrevantCore
