/*
 * Wraps one file descriptor that has been checked to be a regular file. The check runs on the
 * opened descriptor rather than on the path, so the file inspected is the file later read.
 * Ownership moves with the object: a moved-from one holds -1, which the destructor skips. Reads
 * take explicit offsets and leave the descriptor's own position alone.
 */
#include "BrevantCore/Support/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace BrevantCore {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path)
{
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

} // namespace

std::optional<RegularFile> RegularFile::open(const std::filesystem::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return std::nullopt;
        }
        if (error == ELOOP) {
            fail(error, "Refusing to follow the symbolic link", path);
        }
        // ENXIO: a FIFO without a reader, opened for writing.
        if (error == ENXIO) {
            fail(EINVAL, "Not a regular file:", path);
        }
        fail(error, "Cannot open", path);
    }
    // Takes ownership before the checks, so that a throw from either of them closes the
    // descriptor.
    RegularFile file(fd, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail(errno, "Cannot inspect", path);
    }
    if (!S_ISREG(info.st_mode)) {
        fail(EINVAL, "Not a regular file:", path);
    }
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Without this test a self-move would close the very descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

off_t RegularFile::size() const
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        fail(errno, "Cannot inspect", path_);
    }
    return info.st_size;
}

std::string RegularFile::read(off_t offset, std::size_t length) const
{
    std::string bytes(length, '\0');
    std::size_t filled = 0;
    // pread may return less than asked for, so each round continues at offset + filled: after 3 of
    // 10 bytes it asks for 7 more at offset + 3.
    while (filled < length) {
        const ssize_t got =
            ::pread(fd_, bytes.data() + filled, length - filled, offset + static_cast<off_t>(filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "Cannot read", path_);
        }
        if (got == 0) {
            break; // the file shrank meanwhile
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::string RegularFile::readAll() const
{
    // The size is taken once, so bytes appended after that are not included.
    return read(0, static_cast<std::size_t>(size()));
}

} // namespace BrevantCore
