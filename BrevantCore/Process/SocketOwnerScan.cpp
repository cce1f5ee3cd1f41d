/*
 * Walks the proc folder to find which processes hold given socket inodes. Numeric folder names
 * become pids, each process's folder is opened, and held() compares the socket links under its fd
 * folder with the wanted inodes. first() stops at the first holder and tries the processes named
 * like a forwarder before the rest, heldBy() asks about one pid, and all() visits every process
 * and sorts what it finds. Folders that cannot be opened add nothing to the answer and raise no
 * error.
 */
#include "BrevantCore/Process/SocketOwnerScan.h"

#include "BrevantCore/Process/ListenerProcess.h"
#include "BrevantCore/Support/DescriptionText.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace BrevantCore {

namespace {

// Owns an open directory stream and closes it on every way out of the scope. The handle may be
// null, which callers test through get(); fd() needs one that is not. Copying is disabled because
// two owners would close the same stream twice.
class Directory {
public:
    explicit Directory(DIR* handle) : handle_(handle) {}
    ~Directory()
    {
        if (handle_ != nullptr) {
            ::closedir(handle_);
        }
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    DIR* get() const { return handle_; }
    int fd() const { return ::dirfd(handle_); }

private:
    DIR* handle_;
};

// Reads the whole entry name as a positive decimal number, with 0 meaning "not a process folder":
// "42" gives 42, while "self", "42x", "-5" and a number too large for 32 bits give 0.
std::int32_t processIdentifier(const char* name)
{
    const std::string_view text(name);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

// The inode of a descriptor link reading "socket:[12345]", or 0 for anything else.
std::uint64_t socketInode(int directory, const char* name)
{
    // Room for the longest socket link: 8 characters of prefix, 20 digits and the bracket make 29.
    // readlinkat adds no terminating zero, so only the returned length tells where the text ends.
    char target[64];
    const ssize_t length = ::readlinkat(directory, name, target, sizeof target);
    const std::string_view link(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    constexpr std::string_view prefix = "socket:[";
    // At least one digit must stand between prefix and bracket: "socket:[]" has 9 characters and
    // is turned away here.
    if (link.size() <= prefix.size() + 1 || link.substr(0, prefix.size()) != prefix || link.back() != ']') {
        return 0;
    }
    std::uint64_t inode = 0;
    // For "socket:[12345]", 14 characters long, this takes 14 - 8 - 1 = 5 characters from position
    // 8: "12345".
    const auto digits = link.substr(prefix.size(), link.size() - prefix.size() - 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    return error == std::errc() && end == digits.data() + digits.size() ? inode : 0;
}

// The kernel's command name (at most 15 bytes) without the line feed, read from `comm`
// under the given folder. Any process may give itself any name, line feeds and escape
// sequences included; the name goes into log lines and the window, so it is made visible.
std::string commandName(int folder, const char* path = "comm")
{
    // The path is relative to the folder: "comm" under a process's own folder, "42/comm" under the
    // proc root. A process that has ended in the meantime gives an empty name.
    const int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    char text[64];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    std::string name(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    // The kernel ends the name with one line feed of its own.
    if (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return DescriptionText::visible(name);
}

} // namespace

std::vector<SocketOwnerScan::Owner> SocketOwnerScan::held(const Process& process, const std::string& name,
                                                          const std::set<std::uint64_t>& inodes)
{
    std::vector<Owner> owners;
    // Opened through the process folder's descriptor and not by pid, so a pid that is reused
    // meanwhile cannot bring in another process's descriptors.
    const int fdDirectory = ::openat(process.directory, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Directory descriptors(fdDirectory >= 0 ? ::fdopendir(fdDirectory) : nullptr);
    if (descriptors.get() == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds; after a failure it is still
        // open and has to be closed here.
        if (fdDirectory >= 0) {
            ::close(fdDirectory);
        }
        return owners; // not ours to read, or gone
    }
    // A process can hold one socket under several descriptors. The set reduces them to one entry
    // per inode, in ascending order.
    std::set<std::uint64_t> found;
    while (const dirent* descriptor = ::readdir(descriptors.get())) {
        if (descriptor->d_name[0] == '.') {
            continue;
        }
        const std::uint64_t inode = socketInode(descriptors.fd(), descriptor->d_name);
        if (inode != 0 && inodes.count(inode) != 0) {
            found.insert(inode);
        }
    }
    if (!found.empty()) {
        struct stat status {};
        // The owner of the process's folder is taken as its user; the highest uid_t value marks a
        // user that could not be read.
        const uid_t user = ::fstat(process.directory, &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
        for (const auto inode : found) {
            owners.push_back(Owner{process.pid, name, user, inode});
        }
    }
    return owners;
}

// Gives everything the first matching process holds of the inodes, so the result can have several
// entries, all with the same pid.
std::vector<SocketOwnerScan::Owner> SocketOwnerScan::first(const std::set<std::uint64_t>& inodes) const
{
    if (inodes.empty()) {
        return {};
    }
    const Directory proc(::opendir(procRoot_.c_str()));
    if (proc.get() == nullptr) {
        return {};
    }
    // Forwarders first; everyone else, in pid order, only when no forwarder holds the socket.
    // A name costs one open, read and close; a process's descriptors one read each.
    std::vector<std::pair<std::int32_t, std::string>> others;
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::int32_t pid = processIdentifier(entry->d_name);
        if (pid == 0) {
            continue;
        }
        const std::string name = commandName(proc.fd(), (std::string(entry->d_name) + "/comm").c_str());
        if (ListenerProcess{name, pid}.isSocat()) {
            // The process may have ended since its name was read, or its descriptors may be
            // unreadable; heldBy() is then empty and the search goes on.
            if (auto owners = heldBy(pid, inodes); !owners.empty()) {
                return owners;
            }
        } else {
            others.emplace_back(pid, name);
        }
    }
    for (const auto& [pid, name] : others) {
        if (auto owners = heldBy(pid, inodes); !owners.empty()) {
            return owners;
        }
    }
    return {};
}

std::vector<SocketOwnerScan::Owner> SocketOwnerScan::heldBy(std::int32_t pid,
                                                            const std::set<std::uint64_t>& inodes) const
{
    const std::string folder = procRoot_.string() + "/" + std::to_string(pid);
    const Process process{pid, ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (process.directory < 0) {
        return {};
    }
    auto owners = held(process, {}, inodes);
    if (!owners.empty()) {
        // Read through the same folder descriptor as the inodes, so that name and sockets belong
        // to the same process.
        const std::string name = commandName(process.directory);
        for (auto& owner : owners) {
            owner.commandName = name;
        }
    }
    ::close(process.directory);
    return owners;
}

std::vector<SocketOwnerScan::Owner> SocketOwnerScan::all(const std::set<std::uint64_t>& inodes) const
{
    std::vector<Owner> owners;
    if (inodes.empty()) {
        return owners;
    }
    const Directory proc(::opendir(procRoot_.c_str()));
    if (proc.get() == nullptr) {
        return owners;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::int32_t pid = processIdentifier(entry->d_name);
        if (pid == 0) {
            continue;
        }
        const Process process{pid, ::openat(proc.fd(), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (process.directory < 0) {
            continue;
        }
        // The name is read only for the few processes that hold one of the sockets.
        auto found = held(process, {}, inodes);
        if (!found.empty()) {
            const std::string name = commandName(process.directory);
            for (auto& owner : found) {
                owner.commandName = name;
                owners.push_back(std::move(owner));
            }
        }
        ::close(process.directory);
    }
    // readdir promises no order. The stable sort keeps each process's inodes ascending as held()
    // gave them: (42, 7), (42, 12), (7, 9) becomes (7, 9), (42, 7), (42, 12).
    std::stable_sort(owners.begin(), owners.end(), [](const Owner& a, const Owner& b) {
        return a.processIdentifier < b.processIdentifier;
    });
    return owners;
}

} // namespace BrevantCore
