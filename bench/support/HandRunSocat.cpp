/*
 * Starts /usr/bin/socat with the given arguments and its standard streams on /dev/null. The
 * constructor makes the child the leader of a new process group, and stop() relies on that to kill
 * the whole group through one id.
 */
#include "bench/support/HandRunSocat.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace BrevantBench {

std::vector<std::string> HandRunSocat::forwarderArguments(std::uint16_t listenPort,
                                                          const std::string& targetHost,
                                                          std::uint16_t targetPort)
{
    return {"TCP-LISTEN:" + std::to_string(listenPort) + ",bind=127.0.0.1,reuseaddr,fork",
            "TCP:" + targetHost + ":" + std::to_string(targetPort) + ",nodelay,keepalive"};
}

HandRunSocat::HandRunSocat(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"/usr/bin/socat"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once argv is complete, because growing the vector could move the
    // strings and leave them dangling.
    std::vector<char*> pointers;
    for (auto& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int error = posix_spawn(&pid_, argv[0].c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error code as the result, so errno isn't consulted.
    if (error != 0) {
        pid_ = -1;
        throw std::system_error(error, std::generic_category(), "posix_spawn /usr/bin/socat");
    }
}

HandRunSocat::~HandRunSocat()
{
    stop();
}

void HandRunSocat::stop()
{
    // Without this guard a pid_ of -1 would make the call below signal process 1, and 0 would
    // signal the benchmark's own group.
    if (pid_ <= 0) {
        return;
    }
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

} // namespace BrevantBench
