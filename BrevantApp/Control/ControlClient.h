#pragma once

#include "BrevantApp/Control/ControlProtocol.h"

#include <QString>
#include <chrono>
#include <optional>

namespace BrevantApp {

// The asking end of the control socket: connects, checks that the listener belongs to
// this user (the socket file's owner and the peer's credentials; a socket planted by
// someone else is never told anything), sends one request and waits for the reply, with
// one deadline for all of it.
class ControlClient {
public:
    // Longer than a target lookup (8 s), which a start, restart or check may wait for.
    static constexpr std::chrono::seconds defaultTimeout{30};

    enum class Failure {
        // Nothing listens there.
        notRunning,
        // The socket or its listener belongs to another user.
        refused,
        // No (complete) reply before the deadline.
        noAnswer,
        // Something answered that is not a reply of this protocol.
        badReply,
    };

    struct Result {
        std::optional<ControlProtocol::Reply> reply;
        std::optional<Failure> failure;
        QString detail;
    };

    // waitForClose: after the reply, wait until the instance closes the connection (it does
    // when it ends), so a quit returns once the instance is gone. expectedPeer: the pid of
    // the instance (the holder of its lock); a listener that is another process (a record
    // pointing at some other program's socket) is refused and told nothing.
    static Result send(const QString& socketPath, const ControlProtocol::Request& request,
                       std::chrono::milliseconds timeout = defaultTimeout, bool waitForClose = false,
                       std::optional<qint64> expectedPeer = std::nullopt);
};

} // namespace BrevantApp
