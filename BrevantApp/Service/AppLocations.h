#pragma once

#include <filesystem>
#include <vector>

namespace BrevantApp {

// Where Quorel keeps its files and finds its helper programs for the current user, following
// the XDG base directories: the config under $XDG_CONFIG_HOME (else ~/.config), the service
// log under $XDG_STATE_HOME (else ~/.local/state), the login entry in $XDG_CONFIG_HOME/autostart.
struct AppLocations {
    // The service log's file name inside logsDirectory.
    static constexpr char logFileName[] = "service.log";

    std::filesystem::path configFile;
    std::filesystem::path logFile;
    std::filesystem::path logsDirectory;
    std::filesystem::path autostartDirectory;
    std::filesystem::path lsofExecutable;
    std::filesystem::path socatExecutable;

    // The locations for the environment of this process. Without a home folder there is no
    // place for the configuration at all: the program stops.
    static AppLocations current();

    // The forwarder executables in order of preference.
    struct SocatCandidates {
        // Shipped with the application: used when present, without asking for the exec bit.
        std::filesystem::path bundled;
        // Used when the current user may execute them.
        std::vector<std::filesystem::path> installed;
        // Used when nothing else matches, untested; launching then fails with its own error.
        std::filesystem::path fallback;

        // <prefix>/share/brevant/bin/socat next to the running executable, /usr/local/bin/socat,
        // then /usr/bin/socat.
        static SocatCandidates standard();
    };
    static std::filesystem::path
    resolveSocatURL(const SocatCandidates& candidates = SocatCandidates::standard());

    // /usr/sbin/lsof where it is executable, else /usr/bin/lsof (Debian installs it there).
    static std::filesystem::path resolveLsof();

    // The running program's own file (/proc/self/exe), as a path that exists: once the file
    // has been replaced while running (a package upgrade), the link reads
    // "<path> (deleted)", and the new file at <path> is the one to start.
    static std::filesystem::path runningExecutable();
    // The executable named by a /proc/<pid>/exe link text: the text itself, or without its
    // " (deleted)" suffix when a file is there; empty when neither names an existing file.
    static std::filesystem::path existingExecutable(const std::filesystem::path& linkText);
};

} // namespace BrevantApp
