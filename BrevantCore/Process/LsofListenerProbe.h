#pragma once

#include "BrevantCore/Process/AddressResolving.h"
#include "BrevantCore/Process/ListenEndpoint.h"
#include "BrevantCore/Process/ListenerProbing.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// Names the processes on a local TCP port by running lsof and reading its text output.
// The host is never passed to lsof; it only filters lines. A line counts only by its
// socket's local end (lsof also prints sockets whose far end is the port), and that end
// must be on the listen address by ListenEndpoint's rule: the same port on the other
// loopback address, or a wildcard socket under a specific listen host, is someone else's.
class LsofListenerProbe final : public ListenerProbing {
public:
    // Without a resolver the system's is used (for a listen host that is a name).
    explicit LsofListenerProbe(std::filesystem::path lsofURL,
                               std::shared_ptr<AddressResolving> resolver = nullptr);

    const std::filesystem::path& lsofURL() const { return lsofURL_; }

    // Both raise std::system_error naming the tool when it cannot be started; a non-zero
    // exit or output that is not UTF-8 reads as the empty result.
    std::optional<ListenerProcess> listener(const std::string& host, std::int64_t port) override;
    std::vector<ListenerProcess> processes(const std::string& host, std::int64_t port) override;

    // The first listening process in lsof output (the header line is skipped by position).
    static std::optional<ListenerProcess> parse(const std::string& output, const ListenEndpoint& endpoint);
    // Every process with a TCP socket whose local end is on the listen address (its listener
    // or a connection accepted on it), in output order, duplicates kept.
    static std::vector<ListenerProcess> parseProcesses(const std::string& output,
                                                       const ListenEndpoint& endpoint);
    // The same with the system's resolver for the expected host.
    static std::optional<ListenerProcess> parse(const std::string& output, const std::string& expectedHost,
                                                std::int64_t expectedPort);
    static std::vector<ListenerProcess>
    parseProcesses(const std::string& output, const std::string& expectedHost, std::int64_t expectedPort);

private:
    static std::optional<ListenerProcess> parseLine(const std::string& line, const ListenEndpoint& endpoint,
                                                    bool requireListening);
    static std::vector<std::string> dataLines(const std::string& output);
    // The tool's output, or nothing when it failed or printed something other than UTF-8.
    std::optional<std::string> run(const std::vector<std::string>& arguments) const;

    std::filesystem::path lsofURL_;
    std::shared_ptr<AddressResolving> resolver_;
};

} // namespace BrevantCore
