#include "BrevantCore/Process/SocatCommand.h"

#include "BrevantCore/Models/ForwarderConfig.h"

namespace BrevantCore {

namespace {

// Both hosts end up inside socat's address syntax, where a comma adds an option, "!!"
// chains a second address and a colon separates fields. The listen host comes straight
// from the config file and a stored target is read back without validation, so a host
// that is not a plain name or address is refused instead of being spliced in.
std::string checkedHost(const std::string& host)
{
    if (host.empty()) {
        throw TargetEndpoint::ValidationError::emptyHost();
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string bare = host.substr(1, host.size() - 2);
        if (TargetEndpoint::isIPv6Literal(bare)) {
            return bare;
        }
    }
    if (!TargetEndpoint::isAcceptableHost(host)) {
        throw TargetEndpoint::ValidationError::invalidHost(host);
    }
    return host;
}

// socat reads an unbracketed IPv6 literal as extra colon-separated fields.
std::string addressText(const std::string& host)
{
    return TargetEndpoint::isIPv6Literal(host) ? "[" + host + "]" : host;
}

} // namespace

std::string SocatCommand::validatedTargetHost(const TargetEndpoint& target)
{
    const std::string host = checkedHost(target.host());
    // A stored target is read back unchecked, and socat takes a port modulo 65536: 83618
    // would connect to 18082, and 0 gives a forwarder that can never connect.
    if (target.port() < 1 || target.port() > 65535) {
        throw TargetEndpoint::ValidationError::invalidPort(target.port());
    }
    return host;
}

SocatCommand::SocatCommand(std::filesystem::path executableURL, const std::string& listenHost,
                           std::int64_t listenPort, const TargetEndpoint& target)
{
    ForwarderConfig::validateListenPort(listenPort);
    const std::string bindHost = checkedHost(listenHost);
    const std::string targetHost = validatedTargetHost(target);

    executableURL_ = std::move(executableURL);
    listenHost_ = listenHost;
    listenPort_ = listenPort;
    // Options come before the addresses, which stay exactly the two a hand-run forwarder
    // would be given.
    arguments_.push_back("-b");
    arguments_.push_back(std::to_string(transferBufferBytes));
    // TCP-LISTEN stays IPv4 whatever bind says, so an IPv6 listen address needs TCP6-LISTEN.
    const char* listenKind = TargetEndpoint::isIPv6Literal(bindHost) ? "TCP6-LISTEN:" : "TCP-LISTEN:";
    arguments_.push_back(listenKind + std::to_string(listenPort) + ",bind=" + addressText(bindHost) +
                         ",reuseaddr,fork");
    arguments_.push_back("TCP:" + addressText(targetHost) + ":" + std::to_string(target.port()) +
                         ",nodelay,keepalive");
}

} // namespace BrevantCore
