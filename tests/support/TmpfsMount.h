#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace BrevantTest {

// A small tmpfs mounted on an existing folder for the life of the object, so that tests can
// make a real "disk full" (ENOSPC) or a real read-only file system (EROFS), which root cannot
// write through either. Needs root and CAP_SYS_ADMIN: mount() tells whether it worked, and
// tests skip when it did not. The destructor unmounts, also when the test failed.
class TmpfsMount {
public:
    // Nothing is mounted when this fails; reason() then says why.
    TmpfsMount(std::filesystem::path folder, std::size_t sizeBytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return folder_; }

    // Remounts read-only (true) or read-write (false); false when the remount fails.
    bool setReadOnly(bool readOnly);
    // Writes one file until the file system has no room left; returns its path.
    std::filesystem::path fill(const std::string& name = "filler");

private:
    std::filesystem::path folder_;
    std::size_t sizeBytes_;
    bool mounted_ = false;
    std::string reason_;
};

} // namespace BrevantTest
