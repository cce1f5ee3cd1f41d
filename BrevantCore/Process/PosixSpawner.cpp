/*
 * Starts a child through posix_spawn with prepared descriptors, signal settings and arguments, and
 * either hands its pid to the caller or collects its output and exit status. run() builds on
 * spawn(): it passes a pipe as standard output and /dev/null as standard error, reads the pipe to
 * its end and only then waits for the child. Small owning wrappers release descriptors and spawn
 * objects on exceptions as well as on normal return.
 */
#include "BrevantCore/Process/PosixSpawner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace BrevantCore {

namespace {

// Closes a descriptor when it goes out of scope.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    // Setting -1 makes a later reset() or the destructor do nothing; a second close could hit an
    // unrelated descriptor that has since been given the same number.
    void reset()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_;
};

[[noreturn]] void fail(int code, const std::string& what, const std::filesystem::path& executable)
{
    throw std::system_error(code, std::generic_category(), what + " " + executable.string());
}

class FileActions {
public:
    FileActions()
    {
        // The posix_spawn functions return their error code instead of setting errno, so rc is
        // what goes into the exception.
        if (int rc = posix_spawn_file_actions_init(&actions_); rc != 0) {
            throw std::system_error(rc, std::generic_category(), "posix_spawn_file_actions_init");
        }
    }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class Attributes {
public:
    Attributes()
    {
        if (int rc = posix_spawnattr_init(&attributes_); rc != 0) {
            throw std::system_error(rc, std::generic_category(), "posix_spawnattr_init");
        }
    }
    ~Attributes() { posix_spawnattr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Blocks until the child is reaped. A failed wait is marked with status -1, which run() tests
// before decoding the status.
void waitForExit(pid_t pid, int& status)
{
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            return;
        }
    }
}

} // namespace

pid_t PosixSpawner::spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                          int standardOutput, int standardError)
{
    FileActions actions;
    int rc = 0;
    if (standardOutput >= 0) {
        rc = posix_spawn_file_actions_adddup2(actions.get(), standardOutput, STDOUT_FILENO);
    }
    if (rc == 0 && standardError >= 0) {
        rc = posix_spawn_file_actions_adddup2(actions.get(), standardError, STDERR_FILENO);
    }
    if (rc == 0) {
        // Actions run in the order they were added, so the copies must come before this close: a
        // pipe end at 7 is first copied to 1, then 3 and above are closed.
        rc = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    }
    if (rc != 0) {
        fail(rc, "cannot prepare launch of", executable);
    }

    // The calling thread may block signals (worker threads often do); the child must not
    // inherit that, nor an ignored SIGTERM or SIGPIPE.
    Attributes attributes;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(attributes.get(), &none);
    posix_spawnattr_setsigdefault(attributes.get(), &all);
    // Without these flags the mask and the default set above would be ignored.
    posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = executable.string();
    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(arguments.size() + 1);
    argumentTexts.push_back(path);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into argumentTexts, which must be complete by now and outlive the spawn
    // call.
    for (auto& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    // glibc reports a failed exec (missing file, no execute permission) as the result and
    // has already reaped that child, so nothing is left behind.
    rc = posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    if (rc != 0) {
        fail(rc, "cannot launch", executable);
    }
    return pid;
}

PosixSpawner::Completion PosixSpawner::run(const std::filesystem::path& executable,
                                           const std::vector<std::string>& arguments)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        fail(errno, "cannot create output pipe for", executable);
    }
    OwnedFd readEnd(fds[0]);
    OwnedFd writeEnd(fds[1]);
    OwnedFd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (devNull.get() < 0) {
        fail(errno, "cannot open /dev/null for", executable);
    }

    const pid_t pid = spawn(executable, arguments, writeEnd.get(), devNull.get());
    // The parent's copy must go before reading: while it stays open, the read below never sees the
    // end of the output.
    writeEnd.reset();
    devNull.reset();

    Completion completion;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(readEnd.get(), buffer, sizeof buffer);
        if (count > 0) {
            completion.output.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    // If reading stopped on an error, a child still writing now gets SIGPIPE instead of blocking
    // on a full pipe while we wait for it.
    readEnd.reset();

    int status = 0;
    waitForExit(pid, status);
    // Exit code 3 arrives as status 768 and is decoded to 3; death by a signal leaves exitStatus
    // empty.
    if (status != -1 && WIFEXITED(status)) {
        completion.exitStatus = WEXITSTATUS(status);
    }
    return completion;
}

} // namespace BrevantCore
