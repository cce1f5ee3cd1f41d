/*
 * Runs a program as a child process, under another user if asked, and kills and reaps it on
 * destruction. The constructor returns once the child has started the program or has exited.
 * pythonListener builds a command line for such a child, which listens on an address for ten
 * minutes.
 */
#include "support/ProgramProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BrevantTest {

ProgramProcess::ProgramProcess(std::vector<std::string> program, std::optional<uid_t> user)
{
    // The pipe closes on exec, so reading its end of file means the child already runs the
    // program (as the user asked for).
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        std::vector<char*> argv;
        for (auto& part : program) {
            argv.push_back(part.data());
        }
        argv.push_back(nullptr);
        // The group goes first: after setuid has given up root, setgid would be refused.
        if (!user || (::setgid(*user) == 0 && ::setuid(*user) == 0)) {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    ::close(ready[1]);
    // No byte is ever sent. read returns 0 once every write end is closed, which is why the parent
    // closes its own first.
    char byte;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
}

ProgramProcess::~ProgramProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::vector<std::string> ProgramProcess::pythonListener(const std::string& host, std::uint16_t port,
                                                        const std::string& commandName)
{
    const std::string family = host.find(':') != std::string::npos ? "AF_INET6" : "AF_INET";
    std::string hex;
    // Hex keeps quotes and newlines in the name from breaking the script: "a'" becomes 6127.
    for (const unsigned char byte : commandName) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    const std::string rename =
        commandName.empty() ? "" : "open('/proc/self/comm', 'wb').write(bytes.fromhex('" + hex + "'))\n";
    return {"/usr/bin/python3", "-c",
            "import socket, time\n" + rename + "s = socket.socket(socket." + family +
                ")\n"
                "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                "s.bind(('" +
                host + "', " + std::to_string(port) +
                "))\n"
                "s.listen(16)\n"
                "time.sleep(600)\n"};
}

} // namespace BrevantTest
