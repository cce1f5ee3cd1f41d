/*
 * Turns starting at login on and off by writing or removing one desktop entry file, and can read
 * the program back out of such a file. No flag is kept in memory: isEnabled() looks at the disk on
 * each call, so changes made by other programs are seen. install() asks the provider for the
 * executable, builds the text with entryText() and hands it to AtomicFileWriter.
 * readExecutablePath() needs no instance and works on whatever entry file it is given.
 */
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"

#include "BrevantCore/LaunchAgent/DesktopEntryExec.h"
#include "BrevantCore/Support/AtomicFileWriter.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace BrevantCore {

namespace {

// The entry is not secret, and the session reading it may run as another helper process.
constexpr mode_t entryMode = 0644;

// The result is a view into the caller's text, which must outlive it. A carriage return is removed
// at the end only, where a CRLF line leaves one.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// The entry path is built from the members, as the parameters have been moved from by then. This
// relies on entryPath_ being declared after autostartDirectory_ and label_.
LaunchAgentManager::LaunchAgentManager(std::filesystem::path autostartDirectory, std::string label,
                                       std::function<std::filesystem::path()> appURLProvider)
    : autostartDirectory_(std::move(autostartDirectory)), label_(std::move(label)),
      appURLProvider_(std::move(appURLProvider)), entryPath_(autostartDirectory_ / (label_ + ".desktop"))
{
}

bool LaunchAgentManager::isEnabled() const
{
    std::error_code error;
    // symlink_status: a dangling link is still something the user put there.
    return std::filesystem::exists(std::filesystem::symlink_status(entryPath_, error));
}

// The hidden option stands after the closing quote and a space, so it is a separate argument and
// not part of the path.
std::string LaunchAgentManager::entryText(const std::filesystem::path& executable) const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorel\n"
           "Exec=" +
           DesktopEntryExec::encode(executable) + " " + hiddenOption +
           "\n"
           "Icon=" +
           label_ +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void LaunchAgentManager::install()
{
    const auto folder = entryPath_.parent_path();
    std::error_code error;
    // The link itself is examined, so a folder that is a symbolic link counts as present and is
    // left alone, even when its target is missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
        // A desktop folder other programs use as well: default permissions, not private.
        std::filesystem::create_directories(folder);
    }
    // Built before writing, so a path that cannot be expressed leaves everything as it was.
    const std::string text = entryText(appURLProvider_());
    AtomicFileWriter::write(entryPath_, text, entryMode);
}

void LaunchAgentManager::uninstall()
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(entryPath_, error))) {
        return;
    }
    // A symbolic link is removed without touching its target, whereas a directory at this path
    // goes with all its contents.
    std::filesystem::remove_all(entryPath_);
}

void LaunchAgentManager::setEnabled(bool enabled)
{
    if (enabled) {
        install();
    } else {
        uninstall();
    }
}

std::filesystem::path LaunchAgentManager::readExecutablePath(const std::filesystem::path& entry)
{
    std::ifstream in(entry, std::ios::binary);
    if (!in) {
        throw std::system_error(errno, std::generic_category(), "Cannot open " + entry.string());
    }
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        const std::string_view content = trimmed(line);
        if (!content.empty() && content.front() == '[') {
            // Every group header decides anew, so an Exec key under another group, such as
            // [Desktop Action new], is passed over.
            inMainGroup = content == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = content.find('=');
        // The whole key must match: "Exec = x" is accepted, while TryExec and a commented #Exec
        // are not.
        if (!inMainGroup || equals == std::string_view::npos ||
            trimmed(content.substr(0, equals)) != "Exec") {
            continue;
        }
        std::string_view value = line;
        // Cuts at the first equals sign only; later ones, as in an option --a=b, stay in the
        // value.
        value.remove_prefix(value.find('=') + 1);
        // Whitespace after "=" belongs to the syntax, not to the value.
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        // The first Exec key of the main group decides; the rest of the file is not read.
        return DesktopEntryExec::decodeExecutable(value);
    }
    // No Exec key was found in the main group, so there is no text to show.
    throw DesktopEntryExec::Error::malformedExec("");
}

} // namespace BrevantCore
