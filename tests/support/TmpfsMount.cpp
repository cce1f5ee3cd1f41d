/*
 * Mounts a size-limited tmpfs and lets tests fill it or switch it to read-only. A refused mount is
 * told through reason_, and mounted_ decides whether the destructor unmounts.
 */
#include "support/TmpfsMount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace BrevantTest {

namespace {

std::string options(std::size_t sizeBytes)
{
    // 65536 gives "size=65536,mode=0700".
    return "size=" + std::to_string(sizeBytes) + ",mode=0700";
}

} // namespace

TmpfsMount::TmpfsMount(std::filesystem::path folder, std::size_t sizeBytes)
    : folder_(std::move(folder)), sizeBytes_(sizeBytes)
{
    if (::geteuid() != 0) {
        reason_ = "mounting a tmpfs needs root";
        return;
    }
    std::filesystem::create_directories(folder_);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options(sizeBytes_).c_str()) != 0) {
        reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TmpfsMount::~TmpfsMount()
{
    if (!mounted_) {
        return;
    }
    // A lazy unmount still succeeds when a failed test left a file open in there.
    if (::umount2(folder_.c_str(), 0) != 0) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool TmpfsMount::setReadOnly(bool readOnly)
{
    // A remount replaces the flags, so nosuid and nodev are given again or they would be lost.
    // Going read-only fails while a file in there is open for writing.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options(sizeBytes_).c_str()) == 0;
}

std::filesystem::path TmpfsMount::fill(const std::string& name)
{
    const auto path = folder_ / name;
    // Call this only when mounted() is true: otherwise the folder belongs to the file system
    // beneath, and that one would be filled.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return path;
    }
    const std::vector<char> block(4096, 'x');
    // Whole blocks first, then single bytes, so that not even a small file fits afterwards.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        // A write fails once nothing more fits, and the size is then halved: 4096, 2048 and so on
        // to 1, after which 1 / 2 is 0 and ends the outer loop.
        while (::write(fd, block.data(), size) > 0) {
        }
    }
    ::close(fd);
    return path;
}

} // namespace BrevantTest
