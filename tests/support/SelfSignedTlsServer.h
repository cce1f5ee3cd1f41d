#pragma once

#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace BrevantTest {

// A TLS server on 127.0.0.1 (an ephemeral port) with a freshly made self-signed certificate
// for 127.0.0.1, run as `openssl s_server -www`. A client that verifies certificates must
// refuse it. The process is ended and reaped when the object goes away.
class SelfSignedTlsServer {
public:
    // Raises std::runtime_error (with openssl's output) when the server does not come up.
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();
    SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
    SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>/".
    std::string url() const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace BrevantTest
