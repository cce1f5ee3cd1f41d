#include "BrevantCore/Process/LsofListenerProbe.h"

#include "BrevantCore/Process/PosixSpawner.h"
#include "BrevantCore/Process/SystemAddressResolver.h"
#include "BrevantCore/Support/DescriptionText.h"
#include "BrevantCore/Support/Utf8Decoder.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace BrevantCore {

namespace {

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        if (end > i) {
            result.push_back(line.substr(i, end - i));
        }
        i = end;
    }
    return result;
}

// A 32-bit decimal with an optional sign. lsof never prints an identifier of 0 or below,
// and such a value must never reach kill (it would address a process group), so those are
// no identifier either.
std::optional<std::int32_t> processIdentifier(const std::string& text)
{
    std::string_view digits(text);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    if (text.front() == '-') {
        value = -value;
    }
    if (value <= 0 || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

struct SocketEnd {
    std::string host;
    std::string port;
};

SystemAddressResolver& systemResolver()
{
    static SystemAddressResolver resolver;
    return resolver;
}

// lsof -n prints the local end as 127.0.0.1, [::1] or * (the wildcard of the line's family).
std::optional<IpAddress> endAddress(const SocketEnd& end, const std::vector<std::string>& parts)
{
    if (end.host == "*") {
        const bool v6 = std::find(parts.begin(), parts.end(), "IPv6") != parts.end();
        return v6 ? IpAddress::v6({}) : IpAddress::v4({});
    }
    if (end.host == "localhost") {
        return IpAddress::v4({127, 0, 0, 1});
    }
    return IpAddress::parse(end.host);
}

std::optional<std::int64_t> portNumber(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// The local end of the line's TCP address: lsof writes "local" for a listener and
// "local->remote" for a connection; the address is the last field holding a colon (the
// state, when present, follows it in parentheses).
std::optional<SocketEnd> localAddress(const std::vector<std::string>& parts)
{
    for (std::size_t i = parts.size(); i-- > 2;) {
        const auto& field = parts[i];
        if (field.find(':') == std::string::npos) {
            continue;
        }
        const std::string local = field.substr(0, field.find("->"));
        const auto colon = local.rfind(':');
        if (colon == std::string::npos) {
            return std::nullopt;
        }
        return SocketEnd{local.substr(0, colon), local.substr(colon + 1)};
    }
    return std::nullopt;
}

bool contains(const std::string& line, const std::string& part)
{
    return line.find(part) != std::string::npos;
}

} // namespace

LsofListenerProbe::LsofListenerProbe(std::filesystem::path lsofURL,
                                     std::shared_ptr<AddressResolving> resolver)
    : lsofURL_(std::move(lsofURL)), resolver_(std::move(resolver))
{
}

std::optional<ListenerProcess> LsofListenerProbe::listener(const std::string& host, std::int64_t port)
{
    const auto output = run({"-nP", "-iTCP:" + std::to_string(port), "-sTCP:LISTEN"});
    if (!output) {
        return std::nullopt;
    }
    return parse(*output, ListenEndpoint(host, port, resolver_ ? *resolver_ : systemResolver()));
}

std::vector<ListenerProcess> LsofListenerProbe::processes(const std::string& host, std::int64_t port)
{
    const auto output = run({"-nP", "-iTCP:" + std::to_string(port)});
    if (!output) {
        return {};
    }
    return parseProcesses(*output, ListenEndpoint(host, port, resolver_ ? *resolver_ : systemResolver()));
}

std::optional<std::string> LsofListenerProbe::run(const std::vector<std::string>& arguments) const
{
    // lsof exits with 1 when nothing matches; any other failure reads the same way.
    auto completion = PosixSpawner::run(lsofURL_, arguments);
    if (completion.exitStatus != 0 || !Utf8Decoder::isValid(completion.output)) {
        return std::nullopt;
    }
    return std::move(completion.output);
}

std::vector<std::string> LsofListenerProbe::dataLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        if (end > start) {
            lines.push_back(output.substr(start, end - start));
        }
        start = end + 1;
    }
    // The first line is lsof's column header, skipped whatever it says.
    if (!lines.empty()) {
        lines.erase(lines.begin());
    }
    return lines;
}

std::optional<ListenerProcess> LsofListenerProbe::parse(const std::string& output,
                                                        const ListenEndpoint& endpoint)
{
    for (const auto& line : dataLines(output)) {
        if (auto process = parseLine(line, endpoint, true)) {
            return process;
        }
    }
    return std::nullopt;
}

std::vector<ListenerProcess> LsofListenerProbe::parseProcesses(const std::string& output,
                                                               const ListenEndpoint& endpoint)
{
    std::vector<ListenerProcess> result;
    for (const auto& line : dataLines(output)) {
        if (auto process = parseLine(line, endpoint, false)) {
            result.push_back(std::move(*process));
        }
    }
    return result;
}

std::optional<ListenerProcess> LsofListenerProbe::parse(const std::string& output,
                                                        const std::string& expectedHost,
                                                        std::int64_t expectedPort)
{
    return parse(output, ListenEndpoint(expectedHost, expectedPort, systemResolver()));
}

std::vector<ListenerProcess> LsofListenerProbe::parseProcesses(const std::string& output,
                                                               const std::string& expectedHost,
                                                               std::int64_t expectedPort)
{
    return parseProcesses(output, ListenEndpoint(expectedHost, expectedPort, systemResolver()));
}

std::optional<ListenerProcess>
LsofListenerProbe::parseLine(const std::string& line, const ListenEndpoint& endpoint, bool requireListening)
{
    const auto parts = fields(line);
    if (parts.size() < 2) {
        return std::nullopt;
    }
    const auto pid = processIdentifier(parts[1]);
    if (!pid || !contains(line, "TCP")) {
        return std::nullopt;
    }
    if (requireListening && !contains(line, "(LISTEN)")) {
        return std::nullopt;
    }
    // Only the socket's own end counts: lsof also lists sockets whose far end is the port
    // (clients of the forwarder, relays pointed at it), and those processes are not on it.
    const auto local = localAddress(parts);
    if (!local) {
        return std::nullopt;
    }
    // The port compared whole, and the address by the listen address's own rule: a forwarder
    // bound to one loopback address is not the one on the other, nor one bound to all.
    const auto address = endAddress(*local, parts);
    const auto port = portNumber(local->port);
    if (!address || !port || !endpoint.holdsSocket(*address, *port)) {
        return std::nullopt;
    }
    // lsof escapes what it cannot print; a name it passes raw must still not break a line.
    return ListenerProcess{DescriptionText::visible(parts[0]), *pid};
}

} // namespace BrevantCore
