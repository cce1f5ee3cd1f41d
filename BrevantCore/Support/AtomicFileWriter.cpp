/*
 * Replaces a file in one step by way of a temporary file beside it. write creates, fills, flushes
 * and closes that file before the rename, and each failure on the way removes it and raises. Both
 * methods build the name with temporaryPrefix, which is how removeLeftovers recognises what a
 * killed write left.
 */
#include "BrevantCore/Support/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace BrevantCore {

namespace {

// ".config.json.tmp-" for config.json; mkostemp appends six characters.
std::string temporaryPrefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".tmp-";
}

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path)
{
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

} // namespace

void AtomicFileWriter::write(const std::filesystem::path& target, std::string_view bytes, mode_t mode)
{
    // The temporary file shares the target's folder because rename cannot cross file systems. A
    // bare name such as config.json has an empty parent, so "." stands in.
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::string temporary = (folder / (temporaryPrefix(target) + "XXXXXX")).string();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(errno, "Cannot create a temporary file for", target);
    }
    // The error comes in as an argument because close and unlink may overwrite errno. It does not
    // return, since fail throws.
    auto abandon = [&](int error, const std::string& what) {
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(error, what, target);
    };
    if (::fchmod(fd, mode) != 0) {
        abandon(errno, "Cannot set permissions of");
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    // One call may take only part of the bytes: 60 of 100 written leaves 40 for the next round.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            abandon(errno, "Cannot write");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // Without the flush a crash right after the rename could leave an empty file behind.
    if (::fsync(fd) != 0) {
        abandon(errno, "Cannot flush");
    }
    // abandon is not used from here on: the descriptor must not be closed a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "Cannot close", target);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "Cannot replace", target);
    }
}

void AtomicFileWriter::removeLeftovers(const std::filesystem::path& target)
{
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    const auto prefix = temporaryPrefix(target);
    std::error_code error;
    // Collected first and removed afterwards, so the folder does not change while it is being
    // read.
    std::vector<std::filesystem::path> leftovers;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const auto name = it->path().filename().string();
        // For config.json the name must have 17 + 6 = 23 characters; symlink_status does not
        // follow links, so a link is left alone.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            it->symlink_status(error).type() == std::filesystem::file_type::regular) {
            leftovers.push_back(it->path());
        }
    }
    for (const auto& path : leftovers) {
        std::filesystem::remove(path, error);
    }
}

} // namespace BrevantCore
