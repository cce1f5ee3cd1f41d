/*
 * Runs the autostart entry manager against a temporary folder and checks the desktop file it
 * leaves there, byte for byte and by reading the path back. The manager asks a callback for the
 * executable path, so a test can change a variable and call install again to see the entry follow.
 * The path goes through DesktopEntryExec, whose encode and decodeExecutable are also tested alone
 * as inverses of each other. Paths with special characters are additionally given to
 * desktop-file-validate, and paths that cannot be encoded must leave the entry as it was, absent
 * or present.
 */
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"
#include "BrevantCore/LaunchAgent/DesktopEntryExec.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using BrevantCore::DesktopEntryExec;
using BrevantCore::LaunchAgentManager;
using BrevantTest::readFile;
using BrevantTest::writeFile;

// A status of -1 means that no exit code was obtained: the pipe could not be opened or the command
// did not exit normally.
struct ValidatorResult {
    int status = -1;
    std::string output;
};

// Runs the desktop's own checker on a file; the temporary folder's path holds no quote.
ValidatorResult validate(const fs::path& entry)
{
    ValidatorResult result;
    // The single quotes stop the shell from expanding the path, and 2>&1 is needed because popen
    // hands over standard output alone.
    const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 512> buffer{};
    // Reading to the end before pclose keeps the child from stalling on a full pipe. A line longer
    // than 511 characters arrives in pieces, which appending joins again.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        result.output += buffer.data();
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class LaunchAgentManagerTest : public ::testing::Test {
protected:
    BrevantTest::TempDir temp;
    // Members are initialised in the order they are declared, so temp must stay above autostart,
    // and autostart above manager.
    fs::path autostart = temp / "config" / "autostart";
    fs::path executable = "/usr/bin/quorel";
    // The callback reads the member when it is called, so a later assignment to executable reaches
    // the next install.
    LaunchAgentManager manager{autostart, LaunchAgentManager::defaultLabel, [this] { return executable; }};
};

TEST_F(LaunchAgentManagerTest, InstallCreatesTheFolderAndTheEntry)
{
    EXPECT_EQ(manager.entryPath(), autostart / "com.norvane.brevant.desktop");
    EXPECT_EQ(manager.autostartDirectory(), autostart);
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_FALSE(fs::exists(autostart)); // construction touches nothing

    manager.install();

    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(readFile(manager.entryPath()), "[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=Quorel\n"
                                             "Exec=\"/usr/bin/quorel\" --hidden\n"
                                             "Icon=com.norvane.brevant\n"
                                             "Terminal=false\n"
                                             "X-GNOME-Autostart-enabled=true\n");
    struct stat info {};
    ASSERT_EQ(::stat(manager.entryPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(LaunchAgentManagerTest, InstallReplacesTheEntryWithTheCurrentPath)
{
    manager.install();
    const std::string first = readFile(manager.entryPath());
    manager.install();
    EXPECT_EQ(readFile(manager.entryPath()), first);

    executable = "/opt/moved/quorel";
    manager.install();
    EXPECT_EQ(LaunchAgentManager::readExecutablePath(manager.entryPath()), "/opt/moved/quorel");
}

TEST_F(LaunchAgentManagerTest, LabelNamesTheFile)
{
    LaunchAgentManager other(temp.path(), "x.y", [] { return fs::path("/bin/true"); });
    other.setEnabled(true);
    EXPECT_TRUE(fs::is_regular_file(temp / "x.y.desktop"));
    other.setEnabled(false);
    EXPECT_FALSE(fs::exists(temp / "x.y.desktop"));
}

TEST_F(LaunchAgentManagerTest, UninstallWithoutAnEntrySucceedsAndChangesNothing)
{
    EXPECT_NO_THROW(manager.uninstall());
    EXPECT_NO_THROW(manager.setEnabled(false));
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_FALSE(fs::exists(autostart));
}

TEST_F(LaunchAgentManagerTest, AnyItemAtThePathMeansEnabledAndUninstallRemovesIt)
{
    // Enabled means that something occupies the path, whatever it is. The dangling link needs a
    // check of the link itself, since fs::exists follows it and reports false, and the folder has
    // content, so removing it takes a recursive delete.
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> items = {
        {"unrelated file", [](const fs::path& p) { writeFile(p, "not a desktop entry"); }},
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"dangling link", [this](const fs::path& p) { fs::create_symlink(temp / "nowhere", p); }},
    };
    fs::create_directories(autostart);
    for (const auto& [name, make] : items) {
        make(manager.entryPath());
        EXPECT_TRUE(manager.isEnabled()) << name;
        manager.uninstall();
        EXPECT_FALSE(manager.isEnabled()) << name;
    }
}

TEST_F(LaunchAgentManagerTest, FolderThatCannotBeCreatedRaises)
{
    // A regular file in the way stops root as well.
    writeFile(temp / "config", "x");
    EXPECT_THROW(manager.install(), std::system_error);
}

class AutostartExecPathTest : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(AutostartExecPathTest, EntryValidatesAndReadsBackToThePath)
{
    BrevantTest::TempDir temp;
    const fs::path executable = GetParam().second;
    LaunchAgentManager manager(temp / "autostart", LaunchAgentManager::defaultLabel,
                               [&] { return executable; });
    manager.install();

    // Checked before the validator runs, so the round trip is still tested where that tool is
    // absent.
    EXPECT_EQ(LaunchAgentManager::readExecutablePath(manager.entryPath()), executable);
    const auto result = validate(manager.entryPath());
    // 127 is what the shell returns when it cannot find a command.
    if (result.status == 127) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    EXPECT_EQ(result.status, 0) << result.output << readFile(manager.entryPath());
    EXPECT_EQ(result.output.find("error"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Paths, AutostartExecPathTest,
                         ::testing::Values(std::pair{"Plain", "/usr/bin/quorel"},
                                           std::pair{"Spaces", "/opt/My Apps/Quorel App/quorel"},
                                           std::pair{"DoubleQuote", "/opt/say \"hi\"/quorel"},
                                           std::pair{"SingleQuote", "/opt/it's/quorel"},
                                           std::pair{"Dollar", "/opt/$HOME/quorel"},
                                           std::pair{"Backslash", "/opt/back\\slash/quorel"},
                                           std::pair{"Backtick", "/opt/`id`/quorel"},
                                           std::pair{"Percent", "/opt/100%u/quorel%%"},
                                           std::pair{"ShellCharacters", "/opt/a;b|c&d<e>f(g)*?#~/quorel"},
                                           std::pair{"NonAscii", "/home/用户/Quorel 应用/quorel"},
                                           std::pair{"Everything", "/opt/\\\"$`% \\\\/quorel"}),
                         [](const ::testing::TestParamInfo<std::pair<std::string, std::string>>& param) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and needs them unique, so the path itself could not serve.
                             return param.param.first;
                         });

TEST(AutostartExecTest, EscapesInTheDocumentedOrder)
{
    // Two layers of escaping add up here. Quoting puts a backslash before a double quote, dollar
    // sign, backtick or backslash, and the string layer then doubles each backslash. So a$b
    // becomes a\$b and then a\\$b, while a single backslash becomes two and then four. A percent
    // sign is doubled because a lone one starts a field code.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/quorel", R"("/usr/bin/quorel")"},
        {"/opt/a b", R"("/opt/a b")"},
        {"/opt/a\"b", R"("/opt/a\\"b")"},
        {"/opt/a$b", R"("/opt/a\\$b")"},
        {"/opt/a`b", R"("/opt/a\\`b")"},
        {"/opt/a\\b", R"("/opt/a\\\\b")"},
        {"/opt/100%", R"("/opt/100%%")"},
    };
    for (const auto& [path, value] : cases) {
        EXPECT_EQ(DesktopEntryExec::encode(path), value) << path;
        EXPECT_EQ(DesktopEntryExec::decodeExecutable(value), path) << value;
    }
}

TEST(AutostartExecTest, PathsAnEntryCannotExpressAreRefusedAndNothingIsWritten)
{
    BrevantTest::TempDir temp;
    fs::path executable;
    LaunchAgentManager manager(temp / "autostart", LaunchAgentManager::defaultLabel,
                               [&] { return executable; });
    const std::pair<std::string, std::string> refused[] = {
        {"line feed", "/opt/a\nb/quorel"},  {"carriage return", "/opt/a\rb"}, {"tab", "/opt/a\tb"},
        {"equals sign", "/opt/a=b/quorel"}, {"relative", "bin/quorel"},       {"empty", ""},
        {"not UTF-8", "/opt/\xFF/quorel"},
    };
    for (const auto& [name, path] : refused) {
        executable = path;
        try {
            manager.install();
            ADD_FAILURE() << name << " was written";
        } catch (const DesktopEntryExec::Error& error) {
            EXPECT_EQ(error.kind(), DesktopEntryExec::Error::Case::unrepresentablePath) << name;
            EXPECT_EQ(error.text(), path);
        }
        // Since isEnabled reports anything at the path, this also catches an empty or half-written
        // entry.
        EXPECT_FALSE(manager.isEnabled()) << name;
    }
    // The raw literal holds a backslash and an n, so the description must show the line feed
    // escaped, on one line.
    EXPECT_EQ(DesktopEntryExec::Error::unrepresentablePath("/a\nb").description(),
              R"(unrepresentablePath("/a\nb"))");

    // An entry already there stays as it was.
    executable = "/usr/bin/quorel";
    manager.install();
    const std::string before = readFile(manager.entryPath());
    executable = "/opt/a\nb";
    EXPECT_THROW(manager.install(), DesktopEntryExec::Error);
    EXPECT_EQ(readFile(manager.entryPath()), before);
}

TEST(AutostartExecTest, ReaderRejectsValuesThatBreakTheRules)
{
    // In order: no closing quote; two backslashes that unescape to \q, which quoting does not
    // know; text right after the closing quote; a field code inside the path; \q as an unknown
    // string escape; and a value ending in a lone backslash.
    for (const std::string value :
         {R"("/opt/a)", R"("/opt/a\\qb")", R"("/opt/a"b)", R"("/opt/%u")", R"("/opt/a\q")", R"("/opt/a\)"}) {
        EXPECT_THROW(DesktopEntryExec::decodeExecutable(value), DesktopEntryExec::Error) << value;
    }
    // Just the first argument comes back, and an unquoted path is accepted as well.
    EXPECT_EQ(DesktopEntryExec::decodeExecutable(R"("/opt/a b" --flag)"), "/opt/a b");
    EXPECT_EQ(DesktopEntryExec::decodeExecutable("/usr/bin/quorel %U"), "/usr/bin/quorel");
}

} // namespace
