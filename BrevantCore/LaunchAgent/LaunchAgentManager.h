#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace BrevantCore {

// Starts Quorel when the user logs in, through an XDG autostart entry
// `<autostart folder>/<label>.desktop` that runs the executable once (no restart), in the
// tray with its window hidden (`hiddenOption`), as a login should not open a window. The entry's
// presence is the whole state: any item at its path means enabled. Nothing is told to the
// session; changes apply from the next login. File-system failures are raised unchanged
// (std::system_error naming the path); an executable path a desktop entry cannot express
// raises DesktopEntryExec::Error and writes nothing.
class LaunchAgentManager final {
public:
    static inline const std::string defaultLabel = "com.norvane.brevant";
    // The option the entry passes after the executable.
    static inline const std::string hiddenOption = "--hidden";

    // `appURLProvider` gives the executable to start; it is asked anew on every install().
    // Touches no file.
    LaunchAgentManager(std::filesystem::path autostartDirectory, std::string label,
                       std::function<std::filesystem::path()> appURLProvider);

    const std::filesystem::path& entryPath() const { return entryPath_; }
    const std::filesystem::path& autostartDirectory() const { return autostartDirectory_; }

    bool isEnabled() const;
    // Creates the autostart folder if missing and writes the entry atomically (mode 0644),
    // replacing an existing one.
    void install();
    // Removes whatever is at the entry's path; nothing there is success.
    void uninstall();
    void setEnabled(bool enabled);

    // The entry file's text for `executable`.
    std::string entryText(const std::filesystem::path& executable) const;
    // The executable named by the Exec key of the entry file at `entry`.
    static std::filesystem::path readExecutablePath(const std::filesystem::path& entry);

private:
    std::filesystem::path autostartDirectory_;
    std::string label_;
    std::function<std::filesystem::path()> appURLProvider_;
    std::filesystem::path entryPath_;
};

} // namespace BrevantCore
