#pragma once

#include <filesystem>
#include <sys/types.h>

namespace BrevantCore {

// Creates a folder and any missing parents. Folders created here are readable by their
// owner only, because Quorel's config and log may name a discovery URL with credentials.
// Existing folders are left as they are.
class PrivateDirectory {
public:
    // Raises std::system_error naming the path when a folder cannot be created.
    static void ensure(const std::filesystem::path& folder, mode_t mode = 0700);
};

} // namespace BrevantCore
