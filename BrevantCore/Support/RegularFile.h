#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace BrevantCore {

// An open descriptor of a plain file that Quorel reads or appends to (the configuration, the
// service log). Opening never blocks and never follows a symbolic link at the last path
// component: a FIFO there would hang the service for good (open waits for a writer, and a
// read waits for data), and a link would let whoever planted it choose the file Quorel writes.
// Anything but a regular file is refused. The descriptor is closed when the object goes; an
// error while closing changes nothing for the caller.
class RegularFile {
public:
    // `flags` are open(2)'s access flags (O_RDONLY, O_WRONLY | O_APPEND...); O_CLOEXEC,
    // O_NOFOLLOW and O_NONBLOCK are always added. Nothing when no file is there (ENOENT);
    // otherwise raises std::system_error naming the path: ELOOP for a symbolic link, EINVAL
    // for a FIFO, socket, device or folder, or the platform's error.
    static std::optional<RegularFile> open(const std::filesystem::path& path, int flags);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int descriptor() const { return fd_; }
    // The size now, from fstat.
    off_t size() const;
    // Reads `length` bytes from `offset` on, fewer when the file ends first.
    std::string read(off_t offset, std::size_t length) const;
    // Everything from the start to the end.
    std::string readAll() const;

private:
    RegularFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::filesystem::path path_;
};

} // namespace BrevantCore
