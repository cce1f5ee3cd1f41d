/*
 * Turns requests and replies into one-line JSON and back, keeping no state between calls. Both
 * encoders finish in encode, which adds the version and the line feed; both decoders and
 * versionMismatch start from decodeObject, which checks size and syntax. A message that can't be
 * accepted gives an empty optional, and versionMismatch can then tell a foreign version from plain
 * nonsense.
 */
#include "BrevantApp/Control/ControlProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace BrevantApp {

namespace {

// Encoders and decoders share these keys; changing one changes the wire format for both ends.
const QString versionKey = QStringLiteral("version");
const QString commandKey = QStringLiteral("command");
const QString statusKey = QStringLiteral("status");
const QString errorKey = QStringLiteral("error");
const QString tokenKey = QStringLiteral("activationToken");
const QString quittingKey = QStringLiteral("quitting");
const QString forwarderKey = QStringLiteral("forwarder");
const QString knownForwardersKey = QStringLiteral("knownForwarders");
constexpr qsizetype maxTokenLength = 512;

} // namespace

QByteArray ControlProtocol::encode(QJsonObject object)
{
    object.insert(versionKey, version);
    // Compact output has no line breaks, and a line feed inside a string is escaped, so the one
    // added here is the only raw one and can end the message.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool ControlProtocol::isActivationToken(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > maxTokenLength) {
        return false;
    }
    // Accepts '!' to '~'. Bytes from 0x80 up fail on either kind of char: as negative values at
    // the first comparison, as large ones at the second.
    return std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

QString ControlProtocol::activationTokenFromEnvironment()
{
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    return isActivationToken(token) ? QString::fromLatin1(token) : QString();
}

QByteArray ControlProtocol::encodeRequest(const Request& request)
{
    QJsonObject object{{commandKey, request.command}};
    // A token that doesn't pass is left out and the request still goes without it.
    if (isActivationToken(request.activationToken.toLatin1())) {
        object.insert(tokenKey, request.activationToken);
    }
    if (!request.forwarder.isEmpty()) {
        object.insert(forwarderKey, request.forwarder);
    }
    return encode(object);
}

QByteArray ControlProtocol::encodeReply(const Reply& reply)
{
    QJsonObject object;
    if (reply.status) {
        object.insert(statusKey, *reply.status);
    }
    if (reply.error) {
        object.insert(errorKey, *reply.error);
    }
    if (reply.quitting) {
        object.insert(quittingKey, true);
    }
    if (reply.knownForwarders) {
        object.insert(knownForwardersKey, QJsonArray::fromStringList(*reply.knownForwarders));
    }
    return encode(object);
}

std::optional<QJsonObject> ControlProtocol::decodeObject(const QByteArray& line)
{
    if (std::size_t(line.size()) > maxMessageBytes) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A bare array parses without error but is no message, hence the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

std::optional<QString> ControlProtocol::versionMismatch(const QByteArray& line)
{
    const auto object = decodeObject(line);
    // Without a version there is nothing to compare, so the caller treats the line as malformed
    // rather than as another version.
    if (!object || !object->contains(versionKey)) {
        return std::nullopt;
    }
    const QJsonValue given = object->value(versionKey);
    // A version of 2 gives "unsupported protocol version 2 (this Quorel speaks 1)"; the string "1"
    // is not a number and is shown as "?".
    if (given.isDouble() && given.toDouble() == version) {
        return std::nullopt;
    }
    return QStringLiteral("unsupported protocol version %1 (this Quorel speaks %2)")
        .arg(given.isDouble() ? QString::number(given.toDouble()) : QStringLiteral("?"))
        .arg(version);
}

std::optional<ControlProtocol::Request> ControlProtocol::decodeRequest(const QByteArray& line)
{
    const auto object = decodeObject(line);
    // A missing version reads as undefined, which differs from 1, so it is refused here too.
    if (!object || object->value(versionKey) != QJsonValue(version) ||
        !object->value(commandKey).isString()) {
        return std::nullopt;
    }
    Request request{object->value(commandKey).toString(), {}, {}};
    const QString token = object->value(tokenKey).toString();
    // Latin-1 would map other characters onto printable bytes.
    if (token.size() <= maxTokenLength && token == QString::fromLatin1(token.toLatin1()) &&
        isActivationToken(token.toLatin1())) {
        // A token containing '€' turns into '?' in Latin-1, no longer equals itself after the
        // round trip and is ignored; the command is still accepted.
        request.activationToken = token;
    }
    const QJsonValue forwarder = object->value(forwarderKey);
    // A forwarder of the wrong type refuses the whole request, unlike a bad token. Read as empty
    // it would mean all forwarders, and a stop meant for one would stop every one.
    if (!forwarder.isUndefined() && !forwarder.isString()) {
        return std::nullopt;
    }
    request.forwarder = forwarder.toString();
    return request;
}

// Sets both the flag and an error text, so a reader that looks only at error still learns of it.
// For "stop" the text ends in "stop is cancelled".
ControlProtocol::Reply ControlProtocol::Reply::quittingReply(const QString& what)
{
    return Reply{std::nullopt,
                 what.isEmpty() ? QStringLiteral("Quorel is quitting")
                                : QStringLiteral("Quorel is quitting; %1 is cancelled").arg(what),
                 true};
}

std::optional<ControlProtocol::Reply> ControlProtocol::decodeReply(const QByteArray& line)
{
    const auto object = decodeObject(line);
    if (!object || object->value(versionKey) != QJsonValue(version)) {
        return std::nullopt;
    }
    Reply reply;
    const QJsonValue status = object->value(statusKey);
    const QJsonValue error = object->value(errorKey);
    // Both keys may be absent: {"version":1} is a valid, empty reply, which is what a quit gets.
    // An explicit null is not absent and is refused.
    if ((!status.isUndefined() && !status.isObject()) || (!error.isUndefined() && !error.isString())) {
        return std::nullopt;
    }
    if (status.isObject()) {
        reply.status = status.toObject();
    }
    if (error.isString()) {
        reply.error = error.toString();
    }
    reply.quitting = object->value(quittingKey).toBool(false);
    if (const QJsonValue known = object->value(knownForwardersKey); known.isArray()) {
        QStringList names;
        // An entry that isn't a string becomes an empty name; it doesn't make the reply invalid.
        for (const auto& name : known.toArray()) {
            names.push_back(name.toString());
        }
        reply.knownForwarders = names;
    }
    return reply;
}

} // namespace BrevantApp
