#pragma once

#include <filesystem>

namespace BrevantCore {

// Moves a file to a new name in the same file system, but never over an existing file:
// renameat2(RENAME_NOREPLACE), and where the file system lacks that (NFS, some FUSE homes)
// a hard link to the new name followed by removing the old one, which also refuses an
// existing destination.
class NoReplaceRename {
public:
    // Raises std::system_error naming both paths; EEXIST when the destination exists.
    static void move(const std::filesystem::path& from, const std::filesystem::path& to);
    // The fallback on its own.
    static void moveByLink(const std::filesystem::path& from, const std::filesystem::path& to);
};

} // namespace BrevantCore
