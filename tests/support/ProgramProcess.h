#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace BrevantTest {

// A child running a program, as another user when one is given (needs root); killed and
// reaped when the object goes. The constructor returns once the program runs.
class ProgramProcess {
public:
    explicit ProgramProcess(std::vector<std::string> program, std::optional<uid_t> user = std::nullopt);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // -1 when the child could not be started.
    pid_t pid() const { return pid_; }

    // python3 listening on host:port (IPv6 for a host with a colon) until it is killed; with
    // a command name, the process gives itself that name (any bytes, at most 15) first.
    static std::vector<std::string> pythonListener(const std::string& host, std::uint16_t port,
                                                   const std::string& commandName = {});

private:
    pid_t pid_ = -1;
};

} // namespace BrevantTest
