#pragma once

#include <filesystem>
#include <optional>

namespace BrevantTest {

// Where the real helper programs the forwarder layer drives are installed.
class SystemTools {
public:
    static std::optional<std::filesystem::path> socat() { return firstExecutable({"/usr/bin/socat"}); }
    static std::optional<std::filesystem::path> lsof()
    {
        return firstExecutable({"/usr/sbin/lsof", "/usr/bin/lsof"});
    }
    // Alive and not a zombie: /proc/<pid>/stat exists and its state is not Z or X.
    static bool isProcessAlive(int pid);

private:
    static std::optional<std::filesystem::path>
    firstExecutable(std::initializer_list<const char*> candidates);
};

} // namespace BrevantTest
