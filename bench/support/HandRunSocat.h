#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace BrevantBench {

// A socat started straight from the benchmark, the way a user would run it by hand: the
// floor that Quorel's own start and data path are held against, and the "external socat"
// that the lsof-based probe has to find. It runs in a process group of its own, so that the
// children it forks for connections go with it when it is stopped.
class HandRunSocat {
public:
    // The exact two arguments Quorel gives its forwarder.
    static std::vector<std::string>
    forwarderArguments(std::uint16_t listenPort, const std::string& targetHost, std::uint16_t targetPort);

    // Raises std::system_error when socat cannot be started.
    explicit HandRunSocat(const std::vector<std::string>& arguments);
    ~HandRunSocat();
    HandRunSocat(const HandRunSocat&) = delete;
    HandRunSocat& operator=(const HandRunSocat&) = delete;

    pid_t pid() const { return pid_; }
    // SIGKILLs the whole group and reaps the listener; idempotent.
    void stop();

private:
    pid_t pid_ = -1;
};

} // namespace BrevantBench
