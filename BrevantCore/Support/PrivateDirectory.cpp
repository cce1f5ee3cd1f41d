/*
 * Creates missing folders from the outermost inwards, recursing to the parent before each mkdir
 * until it meets a folder that exists.
 */
#include "BrevantCore/Support/PrivateDirectory.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace BrevantCore {

void PrivateDirectory::ensure(const std::filesystem::path& folder, mode_t mode)
{
    // Ends the recursion for relative paths: the parent of "a" is empty.
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        return;
    }
    ensure(folder.parent_path(), mode);
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "Cannot create folder " + folder.string());
    }
    // EEXIST is fine if another process just made the folder, but a file may hold the name
    // instead.
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::system_error(ENOTDIR, std::generic_category(), "Cannot create folder " + folder.string());
    }
}

} // namespace BrevantCore
