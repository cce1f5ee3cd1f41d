/*
 * Runs two openssl children in turn: the first writes a key and a certificate into a temporary
 * folder and must exit with 0, the second serves TLS with them until the object goes. Both log to
 * files in that folder, and the constructor polls the server's log to learn its port.
 */
#include "support/SelfSignedTlsServer.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace BrevantTest {

namespace {

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts openssl with stdin from /dev/null and stdout and stderr into `output`.
pid_t spawnOpenssl(std::vector<std::string> arguments, const std::filesystem::path& output)
{
    // argv will hold pointers into these strings, so the vector must not change once the loop
    // below has begun.
    arguments.insert(arguments.begin(), "openssl");
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so this must follow the open of 1 for stderr
    // to share the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno.
    if (error != 0) {
        throw std::runtime_error("cannot run openssl: " + std::string(strerror(error)));
    }
    return pid;
}

} // namespace

SelfSignedTlsServer::SelfSignedTlsServer()
{
    const auto key = (dir_ / "key.pem").string();
    const auto certificate = (dir_ / "cert.pem").string();
    const auto log = dir_ / "openssl.log";

    // An EC key is made in milliseconds, where RSA can take a noticeable while.
    const pid_t maker =
        spawnOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", key, "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                      "subjectAltName=IP:127.0.0.1"},
                     log);
    int status = 0;
    waitpid(maker, &status, 0);
    // The exit code means something only after a normal exit, so an end by a signal is tested for
    // first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("openssl req failed: " + contents(log));
    }

    const auto serverLog = dir_ / "server.log";
    pid_ = spawnOpenssl({"s_server", "-www", "-accept", "127.0.0.1:0", "-cert", certificate, "-key", key},
                        serverLog);
    const std::string accepted = "ACCEPT 127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = contents(serverLog);
        // The line is complete once its line break is there.
        if (const auto at = text.find(accepted);
            at != std::string::npos && text.find('\n', at) != std::string::npos) {
            port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + accepted.size())));
            return;
        }
        // WNOHANG gives 0 while the server runs. Getting its pid back means it has ended and is
        // now reaped, so the number must not be signalled again.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("openssl s_server ended: " + text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string text = contents(serverLog);
    // The destructor does not run for a constructor that throws, so the child is ended and reaped
    // here.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    throw std::runtime_error("openssl s_server did not start listening: " + text);
}

SelfSignedTlsServer::~SelfSignedTlsServer()
{
    // This body runs before dir_ is destroyed, so the server has ended by the time its files are
    // removed.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string SelfSignedTlsServer::url() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/";
}

} // namespace BrevantTest
