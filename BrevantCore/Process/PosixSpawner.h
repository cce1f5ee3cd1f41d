#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace BrevantCore {

// Starts helper programs (the forwarder, lsof) with posix_spawn. A child keeps the
// application's standard input, output and error, its environment and working folder, and
// nothing else: no other descriptor of the application (the UI toolkit's sockets and display
// connection, pipes of other children) reaches it, its signal mask is empty and every signal
// has its default action, so SIGTERM always ends it.
class PosixSpawner {
public:
    // What a program printed on its standard output, and its exit status (nothing when it
    // was ended by a signal).
    struct Completion {
        std::optional<int> exitStatus;
        std::string output;
    };

    // Starts the program with argv[0] = the executable path followed by the arguments and
    // returns its pid; the caller owns the child and must reap it. standardOutput and
    // standardError replace the child's descriptors 1 and 2 when not -1. Raises
    // std::system_error naming the path when the program cannot be started; nothing is then
    // left running.
    static pid_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       int standardOutput = -1, int standardError = -1);

    // Runs the program to its end, reading its standard output while it runs so that a
    // large output cannot stall it; its standard error is discarded. Reaps only this child.
    static Completion run(const std::filesystem::path& executable, const std::vector<std::string>& arguments);
};

} // namespace BrevantCore
