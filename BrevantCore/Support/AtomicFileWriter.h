#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace BrevantCore {

// Writes a whole file so that readers only ever see the old or the new content: the bytes
// go to a temporary file in the same folder, are flushed to disk and then renamed over the
// target. On any failure the temporary file is removed and the target is left as it was.
class AtomicFileWriter {
public:
    // Raises std::system_error naming the path on failure.
    static void write(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0600);
    // Removes the temporary files that writes of `target` left when their process was killed
    // before the rename; each such kill would otherwise leave one more behind. Only for a
    // moment when no other write of `target` can be under way. Failures are ignored.
    static void removeLeftovers(const std::filesystem::path& target);
};

} // namespace BrevantCore
