/*
 * Takes a reading of the calling process from /proc and formats it as one line of text.
 * Descriptors and threads are counted as directory entries, memory is looked up by key in the
 * status file, and children are found by scanning the processes for those whose parent is this
 * one. Nothing is kept between readings, so a caller compares two of them to see growth.
 */
#include "bench/soak/ProcessFigures.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace QuorelSoak {

namespace {

int entriesIn(const std::filesystem::path& folder)
{
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

// Matches the key only at the start of a line, colon included. The number parse skips the blanks
// after the colon and stops before the unit. Gives -1 when no line has the key.
long statusValue(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

} // namespace

ProcessFigures ProcessFigures::ofThisProcess()
{
    ProcessFigures figures;
    // The iterator's own descriptor is counted too; it is the same in every reading.
    figures.openDescriptors = entriesIn("/proc/self/fd");
    figures.threads = entriesIn("/proc/self/task");
    figures.residentKiB = statusValue("VmRSS");
    const auto self = std::to_string(::getpid());
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::ifstream stat(it->path() / "stat");
        std::string line;
        // Entries that are not processes have no such line, and a process may end during the scan;
        // both are passed over.
        if (!std::getline(stat, line)) {
            continue;
        }
        // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        // For "71 (a) b) S 42 ..." the rest begins after the last parenthesis, so the state is S
        // and the parent 42.
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        std::string parent;
        rest >> state >> parent;
        if (parent == self) {
            ++(state == "Z" ? figures.zombieChildren : figures.liveChildren);
        }
    }
    return figures;
}

std::string ProcessFigures::text() const
{
    return "fds=" + std::to_string(openDescriptors) + " threads=" + std::to_string(threads) +
           " rssKiB=" + std::to_string(residentKiB) + " zombies=" + std::to_string(zombieChildren) +
           " children=" + std::to_string(liveChildren);
}

} // namespace QuorelSoak
