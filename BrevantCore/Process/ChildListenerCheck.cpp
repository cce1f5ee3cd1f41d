#include "BrevantCore/Process/ChildListenerCheck.h"

#include "BrevantCore/Process/NetlinkSocketTable.h"
#include "BrevantCore/Process/SocketOwnerScan.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace BrevantCore {

namespace {

constexpr const char* listenState = "0A";

std::set<std::string> socketInodes(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry->path(), linkError).string();
        if (!linkError && target.rfind("socket:[", 0) == 0 && target.back() == ']') {
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    return inodes;
}

// A line of /proc/<pid>/net/tcp{,6}: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode".
bool listensIn(const std::filesystem::path& table, std::int64_t port, const std::set<std::string>& inodes)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // column header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part && parts.size() < 10;) {
            parts.push_back(part);
        }
        if (parts.size() < 10 || parts[3] != listenState || inodes.count(parts[9]) == 0) {
            continue;
        }
        const auto colon = parts[1].rfind(':');
        if (colon != std::string::npos && std::stoll(parts[1].substr(colon + 1), nullptr, 16) == port) {
            return true;
        }
    }
    return false;
}

// The same answer from the text tables, which the kernel writes out for every socket of the
// machine on each read: only where sock_diag cannot be asked.
bool listensByProcTables(pid_t pid, std::int64_t port)
{
    const auto inodes = socketInodes(pid);
    if (inodes.empty()) {
        return false;
    }
    const std::filesystem::path net = "/proc/" + std::to_string(pid) + "/net";
    try {
        return listensIn(net / "tcp", port, inodes) || listensIn(net / "tcp6", port, inodes);
    } catch (const std::exception&) {
        // A table line that does not read as expected: nothing found.
        return false;
    }
}

} // namespace

bool ChildListenerCheck::listensOn(pid_t pid, std::int64_t port)
{
    if (port <= 0 || port > 65535) {
        return false;
    }
    std::set<std::uint64_t> listening;
    try {
        for (const auto& entry : NetlinkSocketTable().sockets(
                 static_cast<std::uint16_t>(port), TcpSocketListing::bit(TcpSocketListing::listening),
                 TcpSocketListing::Families::both)) {
            listening.insert(entry.inode);
        }
    } catch (const std::system_error&) {
        return listensByProcTables(pid, port);
    }
    return !SocketOwnerScan().heldBy(pid, listening).empty();
}

} // namespace BrevantCore
