#pragma once

#include "BrevantCore/Process/ListenerProbing.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// Names the processes on a local TCP port by running lsof and reading its text output.
// The host is never passed to lsof; it only filters lines (and only 127.0.0.1 does). A line
// counts only by its socket's local end: lsof also prints sockets whose far end is the port.
class LsofListenerProbe final : public ListenerProbing {
public:
    explicit LsofListenerProbe(std::filesystem::path lsofURL) : lsofURL_(std::move(lsofURL)) {}

    const std::filesystem::path& lsofURL() const { return lsofURL_; }

    // Both raise std::system_error naming the tool when it cannot be started; a non-zero
    // exit or output that is not UTF-8 reads as the empty result.
    std::optional<ListenerProcess> listener(const std::string& host, std::int64_t port) override;
    std::vector<ListenerProcess> processes(const std::string& host, std::int64_t port) override;

    // The first listening process in lsof output (the header line is skipped by position).
    static std::optional<ListenerProcess> parse(const std::string& output, const std::string& expectedHost,
                                                std::int64_t expectedPort);
    // Every process with a TCP socket whose local port is the port (its listener or a
    // connection accepted on it), in output order, duplicates kept.
    static std::vector<ListenerProcess>
    parseProcesses(const std::string& output, const std::string& expectedHost, std::int64_t expectedPort);

private:
    static std::optional<ListenerProcess> parseLine(const std::string& line, const std::string& expectedHost,
                                                    std::int64_t expectedPort, bool requireListening);
    static std::vector<std::string> dataLines(const std::string& output);
    // The tool's output, or nothing when it failed or printed something other than UTF-8.
    std::optional<std::string> run(const std::vector<std::string>& arguments) const;

    std::filesystem::path lsofURL_;
};

} // namespace BrevantCore
