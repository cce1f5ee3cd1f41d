/*
 * Finds installed programs by trying fixed paths in order, and reads a process's state from /proc.
 */
#include "support/SystemTools.h"

#include <fstream>
#include <string>
#include <unistd.h>

namespace BrevantTest {

std::optional<std::filesystem::path>
SystemTools::firstExecutable(std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates) {
        if (::access(candidate, X_OK) == 0) {
            return std::filesystem::path(candidate);
        }
    }
    return std::nullopt;
}

bool SystemTools::isProcessAlive(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text)) {
        return false;
    }
    // The state follows the command name, which is in parentheses and may hold spaces.
    const auto close = text.rfind(')');
    // In "42 (my prog) S 1" the last parenthesis is at 11 and the state at 13. Searching from the
    // end also copes with a name that holds a parenthesis itself.
    if (close == std::string::npos || close + 2 >= text.size()) {
        return false;
    }
    const char state = text[close + 2];
    return state != 'Z' && state != 'X';
}

} // namespace BrevantTest
