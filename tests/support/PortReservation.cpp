#include "support/PortReservation.h"

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrevantTest {

namespace {

std::mutex& guard()
{
    static std::mutex mutex;
    return mutex;
}

// The open claim files of this process, by port.
std::map<std::uint16_t, int>& claims()
{
    static std::map<std::uint16_t, int> open;
    return open;
}

} // namespace

std::filesystem::path PortReservation::folder()
{
    // The rule of the end-to-end harness (Python's temporary folder): TMPDIR, else /tmp.
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "quorel-e2e-ports";
}

bool PortReservation::claim(std::uint16_t port)
{
    std::lock_guard lock(guard());
    const auto dir = folder();
    if (::mkdir(dir.c_str(), 0777) == 0) {
        // Shared by every user's test runs, like /tmp itself.
        ::chmod(dir.c_str(), 01777);
    }
    // Never through a link, neither the folder nor a claim file: the place is everybody's,
    // and a link there could make this process create files wherever it points.
    const int folderFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return false;
    }
    const auto name = std::to_string(port) + ".lock";
    const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    ::close(folderFd);
    if (fd < 0) {
        return false;
    }
    // A lock of the open file, not of the process: a second claim of this process on the
    // same port fails like anybody else's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    claims()[port] = fd;
    return true;
}

void PortReservation::release(std::uint16_t port)
{
    std::lock_guard lock(guard());
    const auto claim = claims().find(port);
    if (claim != claims().end()) {
        ::close(claim->second);
        claims().erase(claim);
    }
}

} // namespace BrevantTest
