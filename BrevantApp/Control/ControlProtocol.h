#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

namespace BrevantApp {

// The messages between `quorel COMMAND` (or a second launch) and the running instance over
// the per-user socket: one JSON object per message, ended by a line feed, each carrying the
// protocol version. A request names its command; a reply carries the status, or an error
// text. Messages over maxMessageBytes are refused, so a peer cannot make the instance
// buffer without bound.
//
//   request: {"version":1,"command":"start"}   or   {"version":1,"command":"stop","forwarder":"backup"}
//   reply:   {"version":1,"status":{"status":"running",...}}   or   {"version":1,"error":"..."}
class ControlProtocol {
public:
    static constexpr int version = 1;
    static constexpr std::size_t maxMessageBytes = 64 * 1024;

    struct Request {
        QString command;
        // With show: the token the asking launch got from its launcher (XDG_ACTIVATION_TOKEN),
        // which lets a Wayland compositor raise the window. Empty when there is none.
        QString activationToken;
        // With start, stop, restart and check: the one forwarder meant; empty: all of them.
        QString forwarder = {};
    };
    struct Reply {
        // The service status after the command, for the commands that report it.
        std::optional<QJsonObject> status;
        // Set when the instance could not do what was asked.
        std::optional<QString> error;
        // The instance is quitting and did not (or will not) carry the command out; error
        // says so too.
        bool quitting = false;

        static Reply quittingReply(const QString& what = {});
        // With an error about a forwarder name that is not known: the names that are.
        std::optional<QStringList> knownForwarders = std::nullopt;
    };

    static QByteArray encodeRequest(const Request& request);
    static QByteArray encodeReply(const Reply& reply);

    // A message without its line feed. Nothing for what is not a message of this version.
    static std::optional<Request> decodeRequest(const QByteArray& line);
    static std::optional<Reply> decodeReply(const QByteArray& line);

    // Tokens are short opaque words of printable ASCII; anything else is not one and is
    // neither sent nor accepted.
    static bool isActivationToken(const QByteArray& token);
    // The launcher's token of this process, when it is one.
    static QString activationTokenFromEnvironment();

    // The error text for a well-formed message of another version, else nothing.
    static std::optional<QString> versionMismatch(const QByteArray& line);

private:
    static std::optional<QJsonObject> decodeObject(const QByteArray& line);
    static QByteArray encode(QJsonObject object);
};

} // namespace BrevantApp
