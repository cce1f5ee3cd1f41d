/*
 * Copies log messages to the systemd journal when standard error is connected to it.
 * forStandardError() makes that decision once and gives null otherwise, so its caller must expect
 * no mirror. After that, mirror() formats each message with journalText() and sends it without
 * waiting, giving up silently on failure.
 */
#include "BrevantCore/Logging/JournalStreamMirror.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrevantCore {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The journal reads these prefixes as syslog levels: 3 error, 4 warning, 6 information. Only the
// very start of the message counts, and case matters.
std::string_view priorityOf(std::string_view message)
{
    if (startsWith(message, "ERROR:")) {
        return "<3>";
    }
    if (startsWith(message, "WARNING:")) {
        return "<4>";
    }
    return "<6>";
}

template <class T> bool parseWhole(std::string_view text, T& value)
{
    // from_chars stops at the first character it cannot use, so the end is compared too: 12x is
    // refused, as are a leading space and a number too large for T.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

} // namespace

JournalStreamMirror::JournalStreamMirror(int descriptor) : descriptor_(descriptor) {}

std::unique_ptr<JournalStreamMirror> JournalStreamMirror::forStandardError()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    // Child processes inherit the variable even when their standard error was redirected, so its
    // presence alone proves nothing.
    if (!stream || !namesDescriptor(stream, STDERR_FILENO)) {
        return nullptr;
    }
    return std::make_unique<JournalStreamMirror>(STDERR_FILENO);
}

bool JournalStreamMirror::namesDescriptor(std::string_view journalStream, int descriptor)
{
    // The expected form is device:inode in decimal, such as 8:1234. A second colon lands in the
    // inode part and makes its parsing fail.
    const auto colon = journalStream.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (!parseWhole(journalStream.substr(0, colon), device) ||
        !parseWhole(journalStream.substr(colon + 1), inode)) {
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    // Both must match, as an inode number is unique only within its device.
    return static_cast<unsigned long long>(status.st_dev) == device &&
           static_cast<unsigned long long>(status.st_ino) == inode;
}

// The journal takes each line as its own entry, so the message's priority is repeated on all of
// them: "ERROR: a\nb" becomes "<3>ERROR: a\n<3>b\n". An empty message still gives one line, and a
// trailing line break adds an empty one.
std::string JournalStreamMirror::journalText(std::string_view message)
{
    const std::string_view priority = priorityOf(message);
    std::string text;
    std::size_t start = 0;
    for (;;) {
        const auto end = message.find('\n', start);
        text += priority;
        text += message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        text += '\n';
        if (end == std::string_view::npos) {
            return text;
        }
        start = end + 1;
    }
}

void JournalStreamMirror::mirror(std::string_view message) noexcept
{
    try {
        const std::string text = journalText(message);
        std::size_t done = 0;
        while (done < text.size()) {
            // The journal's stream is a socket: never wait for it, and never die of SIGPIPE
            // when it has gone.
            const ssize_t written =
                ::send(descriptor_, text.data() + done, text.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
            // A signal interrupted the call before anything was sent, so the same part is tried
            // again.
            if (written < 0 && errno == EINTR) {
                continue;
            }
            // A full socket buffer ends here as well: the rest of the message is dropped, though
            // earlier parts may already have gone out.
            if (written <= 0) {
                return;
            }
            // One call may take only part of the text; the next continues after it.
            done += static_cast<std::size_t>(written);
        }
    } catch (...) {
        // Out of memory for one line: the file log still has it.
    }
}

} // namespace BrevantCore
