/*
 * Renames in a single system call where the file system supports the no-replace flag, and
 * otherwise by a link and an unlink; a move that fails raises the errno of the call that stopped
 * it.
 */
#include "BrevantCore/Support/NoReplaceRename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace BrevantCore {

namespace {

[[noreturn]] void fail(int error, const std::filesystem::path& from, const std::filesystem::path& to)
{
    throw std::system_error(error, std::generic_category(),
                            "Cannot move " + from.string() + " to " + to.string());
}

} // namespace

void NoReplaceRename::move(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // These two errors can mean that the flag or the call is unsupported; the rest, EEXIST among
    // them, are final.
    if (errno == EINVAL || errno == ENOSYS) {
        moveByLink(from, to);
        return;
    }
    fail(errno, from, to);
}

void NoReplaceRename::moveByLink(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::link(from.c_str(), to.c_str()) != 0) {
        fail(errno, from, to);
    }
    if (::unlink(from.c_str()) != 0) {
        // Saved first, because the unlink that rolls back may overwrite errno.
        const int error = errno;
        // Leave things as they were rather than with the file under two names.
        ::unlink(to.c_str());
        fail(error, from, to);
    }
}

} // namespace BrevantCore
