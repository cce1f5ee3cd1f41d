/*
 * Runs the configuration store against real files in a temporary folder and checks what load and
 * save return, raise and leave on disk. The fixture gives the store a path where nothing exists
 * yet and a fixed clock, so a test first puts a file there through the store or by hand. Failures
 * come from bad content, a file-size limit, mode bits or a blocked path; most of these tests then
 * compare the old bytes and the names left in the folder.
 */
#include "BrevantCore/Config/ConfigStore.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using BrevantCore::ConfigStore;
using BrevantCore::ForwarderConfig;
using BrevantCore::TargetEndpoint;
using BrevantTest::readFile;
using BrevantTest::writeFile;

// Sorted because directory iteration has no fixed order. The list covers the whole folder, so a
// leftover temporary file makes a comparison fail.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces the store's clock so that the name of a moved-aside file is known in advance: 06:05:09Z
// appears in it as 06-05-09Z.
std::chrono::system_clock::time_point fixedTime()
{
    return std::chrono::system_clock::from_time_t(1740809109); // 2025-03-01T06:05:09Z
}

// Valid, yet with something for load to tidy: 80 is not allowed as a recent port, listen port
// 18082 is missing from the recent ones, extra is an unknown key and desktopNotifications is
// absent.
const char* kValid = R"({"listenHost":"127.0.0.1","listenPort":18082,"discoveryURL":"http://d.example.com/x",
  "checkIntervalSeconds":30,"failureThreshold":3,"autoStart":true,"logRetentionDays":1,
  "recentListenPorts":[80,20000],"target":{"host":"nas","port":3260},"extra":{"ignored":true}})";

class ConfigStoreTest : public testing::Test {
protected:
    BrevantTest::TempDir home;
    fs::path folder = home / "config" / "Brevant";
    fs::path file = folder / "config.json";
    ConfigStore store{file, fixedTime};
};

TEST_F(ConfigStoreTest, LoadWithoutFileCreatesPrivateFolderAndDefaults)
{
    EXPECT_EQ(store.load(), ForwarderConfig::defaults());
    const auto json = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(json["recentListenPorts"], nlohmann::json::array({18082}));
    EXPECT_FALSE(json.contains("target"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ConfigStoreTest, LoadKeepsAValidFileAndNormalizesWithoutWritingBack)
{
    writeFile(file, kValid);
    const auto config = store.load();
    // 80 is dropped and the listen port is added at the end, so [80,20000] becomes [20000,18082]
    // in the loaded configuration alone.
    EXPECT_EQ(config.recentListenPorts, (std::vector<std::int64_t>{20000, 18082}));
    EXPECT_EQ(config.target, TargetEndpoint("nas", 3260));
    EXPECT_EQ(config.checkIntervalSeconds, 30);
    // Written before the notification switch existed: loads, with notifications on.
    EXPECT_TRUE(config.desktopNotifications);
    EXPECT_EQ(readFile(file), kValid);

    store.save(config);
    EXPECT_FALSE(nlohmann::json::parse(readFile(file)).contains("extra"));
}

// One setting of the wrong type costs that setting, not the file: it stays in place, byte for
// byte, the rest of it is in force, and the load says what was wrong.
TEST_F(ConfigStoreTest, AnIllTypedSettingKeepsTheFileAndTheOtherSettings)
{
    auto text = std::string(kValid);
    text.replace(text.find("\"checkIntervalSeconds\":30"), 25, "\"checkIntervalSeconds\":\"30\"");
    text.replace(text.find("\"extra\""), 7, "\"desktopNotifications\":0,\"extra\"");
    writeFile(file, text);
    std::vector<std::string> warnings;
    const auto config = store.load(&warnings);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.json"});
    EXPECT_EQ(readFile(file), text);
    EXPECT_EQ(config.checkIntervalSeconds, ForwarderConfig::defaultCheckIntervalSeconds);
    EXPECT_TRUE(config.desktopNotifications);
    EXPECT_EQ(config.target, TargetEndpoint("nas", 3260));
    EXPECT_TRUE(config.autoStart);
    EXPECT_EQ(warnings.size(), 2u);
}

struct BadFileCase {
    const char* name;
    std::string content;
    friend std::ostream& operator<<(std::ostream& out, const BadFileCase& row) { return out << row.name; }
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class ConfigStoreBadFile : public ConfigStoreTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(ConfigStoreBadFile, IsMovedAsideWithItsContentAndReplacedByDefaults)
{
    writeFile(file, GetParam().content);
    EXPECT_EQ(store.load(), ForwarderConfig::defaults());
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{"config.json", "config.json.invalid-2025-03-01T06-05-09Z"}));
    EXPECT_EQ(readFile(folder / "config.json.invalid-2025-03-01T06-05-09Z"), GetParam().content);
    EXPECT_EQ(ForwarderConfig::fromJson(nlohmann::json::parse(readFile(file))), ForwarderConfig::defaults());
}

// An empty file counts as damaged, not as missing, so it too is moved aside. Unlike a setting of
// the wrong type, a missing autoStart or a listen port of 80 costs the whole file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigStoreBadFile,
    testing::Values(BadFileCase{"InvalidJson", "{not json"}, BadFileCase{"EmptyFile", ""},
                    BadFileCase{"PrivilegedListenPort",
                                R"({"listenHost":"h","listenPort":80,"discoveryURL":"http://d.example.com",
                                    "checkIntervalSeconds":1,"failureThreshold":1,"autoStart":false,
                                    "logRetentionDays":1})"},
                    BadFileCase{"MissingAutoStart",
                                R"({"listenHost":"h","listenPort":18082,"discoveryURL":"http://d.example.com",
                                    "checkIntervalSeconds":1,"failureThreshold":1,"logRetentionDays":1})"},
                    BadFileCase{"NotAnObject", "[1,2,3]"},
                    BadFileCase{"InvalidUtf8", "{\"listenHost\":\"\xff\"}"}),
    [](const auto& row) { return std::string(row.param.name); });

// With the clock fixed, both bad files would get the same name. The second load raises instead of
// replacing the first one's copy, so neither content is lost.
TEST_F(ConfigStoreTest, SecondBadFileInTheSameSecondIsLeftInPlaceAndRaises)
{
    writeFile(file, "{broken one");
    store.load();
    writeFile(file, "{broken two");
    EXPECT_THROW(store.load(), std::system_error);
    EXPECT_EQ(readFile(file), "{broken two");
    EXPECT_EQ(readFile(folder / "config.json.invalid-2025-03-01T06-05-09Z"), "{broken one");
}

TEST_F(ConfigStoreTest, SaveRejectsAnInvalidListenPortAndKeepsTheFile)
{
    store.load();
    const auto before = readFile(file);
    auto config = ForwarderConfig::defaults();
    // One below 1024, the lowest port allowed.
    config.listenPort = 1023;
    try {
        store.save(config);
        FAIL();
    } catch (const ForwarderConfig::ValidationError& error) {
        EXPECT_EQ(error.port(), 1023);
    }
    EXPECT_EQ(readFile(file), before);
}

TEST_F(ConfigStoreTest, SaveWritesSortedKeysSoTheSameConfigGivesTheSameBytes)
{
    auto config = ForwarderConfig::defaults();
    config.target = TargetEndpoint("nas", 3260);
    store.save(config);
    const auto first = readFile(file);
    store.save(config);
    EXPECT_EQ(readFile(file), first);
    const std::vector<std::string> order = {"autoStart",        "checkIntervalSeconds", "discoveryURL",
                                            "failureThreshold", "listenHost",           "listenPort",
                                            "logRetentionDays", "recentListenPorts",    "target"};
    std::size_t position = 0;
    for (const auto& key : order) {
        const auto found = first.find("\"" + key + "\"");
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, position) << key;
        position = found;
    }
    EXPECT_LT(first.find("\"host\""), first.find("\"port\""));
    EXPECT_NE(first.find("\n  \"autoStart\""), std::string::npos) << "one member per line";
}

// A file-size limit makes the write fail for every user, root included, the way a full
// disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Exceeding the limit raises SIGXFSZ, whose default action ends the process; with the
        // signal ignored, the write fails with EFBIG, which the store can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Lowering only the soft limit lets the destructor raise it again without root; an
        // ordinary user could not undo a lowered hard limit.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(ConfigStoreTest, FailedSaveLeavesOldFileAndNoTemporaryFile)
{
    store.load();
    const auto before = readFile(file);
    auto config = ForwarderConfig::defaults();
    // The configuration has to differ from the file, since a save that changes nothing would not
    // write and so would not meet the limit.
    config.listenHost = "0.0.0.0";
    {
        // 16 bytes are fewer than the encoded configuration needs, so writing breaks off partway.
        // The limit covers the whole process, so the block ends it before the checks.
        FileSizeLimit limit(16);
        EXPECT_THROW(store.save(config), std::system_error);
    }
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigStoreTest, ReadOnlyFolderMakesSaveFailAndKeepsTheOldFile)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    store.load();
    const auto before = readFile(file);
    // Without write permission on the folder no file can be created or renamed in it, while the
    // existing file stays readable.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    auto changed = ForwarderConfig::defaults();
    changed.listenHost = "0.0.0.0";
    EXPECT_THROW(store.save(changed), std::system_error);
    // Removing entries needs write access to the folder, so it is given back before the test ends;
    // the check above therefore must not abort the test.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.json"});
}

// A save that changes nothing leaves the file as it is (the same file, not a copy); one that
// changes a byte, or finds the file readable by others, writes it anew.
TEST_F(ConfigStoreTest, SaveWritesOnlyWhenTheFileWouldChange)
{
    // A replacement is created while the old file still exists, so its inode number differs. An
    // unchanged number means that the file was not replaced.
    const auto inode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status.st_ino;
    };
    auto config = ForwarderConfig::defaults();
    config.target = TargetEndpoint("nas", 3260);
    store.save(config);
    const auto first = inode();
    store.save(config);
    EXPECT_EQ(inode(), first);

    config.target = TargetEndpoint("nas", 3261);
    store.save(config);
    const auto second = inode();
    EXPECT_NE(second, first);
    EXPECT_NE(readFile(file).find("3261"), std::string::npos);

    // Edited by hand to other bytes: the save puts the configuration back.
    writeFile(file, readFile(file) + " ");
    ::chmod(file.c_str(), 0600);
    // The added space leaves the JSON equal, so the save has to compare bytes, not parsed
    // settings, to notice it.
    store.save(config);
    EXPECT_EQ(readFile(file), ConfigStore::encode(config));

    ::chmod(file.c_str(), 0644);
    const auto beforeChmod = inode();
    store.save(config);
    // The bytes already match here; mode 0644 alone makes the save replace the file.
    EXPECT_NE(inode(), beforeChmod);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// The store's folder is config/Brevant, so a plain file named config blocks its creation. load
// raises rather than returning defaults it could not store.
TEST_F(ConfigStoreTest, FolderThatCannotBeCreatedRaises)
{
    writeFile(home / "config", "a file where the folder should be");
    EXPECT_THROW(store.load(), std::system_error);
}

} // namespace
