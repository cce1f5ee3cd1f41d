/*
 * Works out the application's paths from the environment, the file system and the running
 * executable's own link. AppLocations::current joins the XDG base folders with fixed names and
 * picks the helper programs by testing candidates in order. File tests pass an error_code, so a
 * path that cannot be examined counts as absent instead of throwing.
 */
#include "BrevantApp/Service/AppLocations.h"

#include <cstdlib>
#include <unistd.h>

#include <QtGlobal>
#include <system_error>

namespace BrevantApp {

namespace fs = std::filesystem;

namespace {

fs::path homeFolder()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as missing, because the paths built from it would be relative to the
    // working directory. qFatal ends the process, so the return is reached only with a non-empty
    // value.
    if (home == nullptr || *home == '\0') {
        qFatal("HOME is not set: there is no folder for Quorel's configuration and log");
    }
    return fs::path(home);
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are
// invalid by the XDG rules and ignored), else the fallback inside the home folder.
fs::path baseDirectory(const char* variable, const fs::path& fallbackInHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0' && fs::path(value).is_absolute()) {
        return fs::path(value);
    }
    // HOME is read only when a variable gives no usable path.
    return homeFolder() / fallbackInHome;
}

bool isExecutableFile(const fs::path& path)
{
    std::error_code error;
    // Directories usually carry the exec bit too, so the file type is tested as well as access.
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

AppLocations AppLocations::current()
{
    const fs::path configHome = baseDirectory("XDG_CONFIG_HOME", ".config");
    const fs::path stateHome = baseDirectory("XDG_STATE_HOME", fs::path(".local") / "state");
    AppLocations locations;
    locations.configFile = configHome / "Brevant" / "config.json";
    locations.logsDirectory = stateHome / "Logs" / "Brevant";
    locations.logFile = locations.logsDirectory / logFileName;
    locations.autostartDirectory = configHome / "autostart";
    locations.lsofExecutable = resolveLsof();
    locations.socatExecutable = resolveSocatURL();
    return locations;
}

AppLocations::SocatCandidates AppLocations::SocatCandidates::standard()
{
    SocatCandidates candidates;
    const fs::path executable = runningExecutable();
    if (!executable.empty()) {
        // Two steps up from the file give the prefix: /opt/app/bin/brevant leads to
        // /opt/app/share/brevant/bin/socat. With no known executable, bundled stays empty and
        // resolveSocatURL skips it.
        const fs::path prefix = executable.parent_path().parent_path();
        candidates.bundled = prefix / "share" / "brevant" / "bin" / "socat";
    }
    candidates.installed = {"/usr/local/bin/socat"};
    candidates.fallback = "/usr/bin/socat";
    return candidates;
}

fs::path AppLocations::resolveSocatURL(const SocatCandidates& candidates)
{
    std::error_code error;
    if (!candidates.bundled.empty() && fs::is_regular_file(candidates.bundled, error)) {
        return candidates.bundled;
    }
    for (const auto& candidate : candidates.installed) {
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return candidates.fallback;
}

fs::path AppLocations::resolveLsof()
{
    const fs::path preferred = "/usr/sbin/lsof";
    return isExecutableFile(preferred) ? preferred : fs::path("/usr/bin/lsof");
}

fs::path AppLocations::runningExecutable()
{
    std::error_code error;
    const fs::path link = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : existingExecutable(link);
}

fs::path AppLocations::existingExecutable(const fs::path& linkText)
{
    std::error_code error;
    if (fs::is_regular_file(linkText, error)) {
        return linkText;
    }
    static const std::string deleted = " (deleted)";
    const std::string text = linkText.string();
    // The literal text was tried first, so a file whose name really ends this way is still found.
    // Otherwise "/usr/bin/app (deleted)" loses its last 10 characters and becomes "/usr/bin/app".
    // The strict size comparison keeps the remaining path from being empty.
    if (text.size() > deleted.size() && text.ends_with(deleted)) {
        const fs::path replaced = text.substr(0, text.size() - deleted.size());
        if (fs::is_regular_file(replaced, error)) {
            return replaced;
        }
    }
    return {};
}

} // namespace BrevantApp
