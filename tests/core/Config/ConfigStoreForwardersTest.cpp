// Several forwarders in one file: today's keys are the first forwarder, "additionalForwarders"
// holds the others. An entry that cannot be used costs only itself: it is kept byte for byte,
// carries its error, and the file is not moved aside for it.

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Config/JsonArrayTexts.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using BrevantCore::ConfigStore;
using BrevantCore::ForwarderConfig;
using BrevantTest::readFile;
using BrevantTest::writeFile;

const std::string kFirst =
    R"("listenHost":"127.0.0.1","listenPort":18082,"discoveryURL":"http://d.example.com/x",
  "checkIntervalSeconds":30,"failureThreshold":3,"autoStart":true,"logRetentionDays":1)";

// Joins the entries as raw text. extra goes straight after the first forwarder's keys, so it must
// be empty or start with a comma. The blanks and line breaks around the commas belong to no entry,
// so an entry's kept text matches only if they are cut off.
std::string fileWith(const std::vector<std::string>& entries, const std::string& extra = "")
{
    std::string text = "{" + kFirst + extra + ",\n  \"additionalForwarders\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += (i ? " ,\n    " : "\n    ") + entries[i];
    }
    return text + "\n  ]\n}\n";
}

// Pastes name and host in without escaping, so they must already be valid inside a JSON string:
// the BlankName row passes a backslash and a t, which the JSON parser turns into a tab.
std::string entry(const std::string& name, const std::string& host, std::int64_t port)
{
    return R"({"name":")" + name + R"(","listenHost":")" + host + R"(","listenPort":)" +
           std::to_string(port) + R"(,"discoveryURL":"http://backup.example.com/where","autoStart":true})";
}

struct EntriesCase {
    const char* name;
    std::vector<std::string> entries;
    std::string extraFirstKeys;
    // Per entry: empty when it is used, else the start of its error.
    std::vector<std::string> errors;
    friend std::ostream& operator<<(std::ostream& out, const EntriesCase& row) { return out << row.name; }
};

class ConfigStoreForwarders : public testing::TestWithParam<EntriesCase> {
protected:
    BrevantTest::TempDir home;
    fs::path file = home / "Brevant" / "config.json";
    ConfigStore store{file};
};

TEST_P(ConfigStoreForwarders, KeepsEveryEntryAndRejectsOnlyTheBadOnes)
{
    const auto& row = GetParam();
    const auto text = fileWith(row.entries, row.extraFirstKeys);
    writeFile(file, text);

    const auto config = store.load();
    EXPECT_EQ(config.listenPort, 18082) << "the first forwarder is kept";
    // Rejected entries stay in the list at their own position, so index i means the same entry in
    // the row, the file and the loaded configuration. The sizes must agree before the loop indexes
    // both.
    ASSERT_EQ(config.additionalForwarders.size(), row.errors.size());
    for (std::size_t i = 0; i < row.errors.size(); ++i) {
        const auto& loaded = config.additionalForwarders[i];
        if (row.errors[i].empty()) {
            EXPECT_TRUE(loaded.isUsable()) << i << ": " << loaded.rejection->error;
        } else {
            ASSERT_FALSE(loaded.isUsable()) << i;
            // rfind from position 0 can match only at the start, so this is a prefix test;
            // "[json.exception" accepts an error of the JSON library without fixing its wording.
            EXPECT_EQ(loaded.rejection->error.rfind(row.errors[i], 0), 0u)
                << i << ": " << loaded.rejection->error;
            EXPECT_EQ(loaded.rejection->text, row.entries[i]);
        }
    }
    EXPECT_EQ(readFile(file), text) << "loading writes nothing";

    // Written back (as every target adoption does), the entries that are not used stand in
    // the file exactly as they were, and the file loads to the same configuration.
    store.save(config);
    const auto written = readFile(file);
    for (std::size_t i = 0; i < row.errors.size(); ++i) {
        if (!row.errors[i].empty()) {
            EXPECT_NE(written.find(row.entries[i]), std::string::npos) << i << " in:\n" << written;
        }
    }
    EXPECT_EQ(store.load(), config);
    // Encoding the reloaded configuration gives the written bytes again, so repeated loads and
    // saves do not alter the file.
    EXPECT_EQ(ConfigStore::encode(store.load()), written);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ConfigStoreForwarders,
    testing::Values(
        EntriesCase{"TwoUsable",
                    {entry("backup", "127.0.0.1", 18083), entry("media", "0.0.0.0", 18084)},
                    "",
                    {"", ""}},
        EntriesCase{"ListenAddressOfTheFirst",
                    {entry("backup", "localhost", 18082)},
                    "",
                    {R"(listenAddressInUse(host: "localhost", port: 18082, forwarder: "Default"))"}},
        EntriesCase{"IPv4MappedSpellingOfAnEarlierEntry",
                    {entry("a", "127.0.0.1", 18090), entry("b", "::ffff:127.0.0.1", 18090)},
                    "",
                    {"", R"(listenAddressInUse(host: "::ffff:127.0.0.1", port: 18090, forwarder: "a"))"}},
        EntriesCase{"WildcardAfterASpecificAddress",
                    {entry("a", "127.0.0.1", 18090), entry("b", "0.0.0.0", 18090)},
                    "",
                    {"", "listenAddressInUse("}},
        EntriesCase{"SameNameTwice",
                    {entry("backup", "127.0.0.1", 18090), entry("backup", "127.0.0.1", 18091)},
                    "",
                    {"", R"(duplicateForwarderName("backup"))"}},
        EntriesCase{
            "NameOfTheUnnamedFirst", {entry("Default", "127.0.0.1", 18090)}, "", {"duplicateForwarderName("}},
        EntriesCase{"NameOfTheNamedFirst",
                    {entry("Default", "127.0.0.1", 18090), entry("data", "127.0.0.1", 18091)},
                    R"(,"name":"data")",
                    {"", R"(duplicateForwarderName("data"))"}},
        EntriesCase{"BlankName", {entry(" \\t", "127.0.0.1", 18090)}, "", {"emptyForwarderName"}},
        EntriesCase{"PrivilegedPort", {entry("low", "127.0.0.1", 80)}, "", {"invalidListenPort(80)"}},
        EntriesCase{"BadRecentPort",
                    {R"({"name":"r","listenHost":"127.0.0.1","listenPort":18090,"discoveryURL":"http://d/x",
      "recentListenPorts":[18090, 1.5]})"},
                    "",
                    {"[json.exception"}},
        EntriesCase{"MissingListenPort",
                    {R"({ "name" : "b\u00e4d",   "discoveryURL":"http://d/x","listenHost":"127.0.0.1" })"},
                    "",
                    {"[json.exception"}},
        EntriesCase{"NotAnObject",
                    {"42", R"("text")", "[1, {\"a\": [2]}]"},
                    "",
                    {"[json.exception", "[json.exception", "[json.exception"}},
        EntriesCase{
            "NotAURL",
            {R"({"name":"u","listenHost":"127.0.0.1","listenPort":18090,"discoveryURL":"not a url"})"},
            "",
            {"[json.exception"}},
        EntriesCase{
            "RejectedEntryHoldsNoNameOrPort",
            {entry("x", "127.0.0.1", 80), entry("x", "127.0.0.1", 18082), entry("x", "127.0.0.1", 18090)},
            "",
            {"invalidListenPort(80)", "listenAddressInUse(", ""}}),
    [](const auto& row) { return std::string(row.param.name); });

// effectiveName() supplies "Default" without storing it: the name stays unset, so saving adds
// neither key to a file that had only one forwarder.
TEST(ConfigStoreForwarderKeys, OneForwarderFileIsWrittenBackWithoutNewKeys)
{
    BrevantTest::TempDir home;
    const auto file = home / "config.json";
    ConfigStore store{file};
    writeFile(file, "{" + kFirst + "}");
    auto config = store.load();
    EXPECT_FALSE(config.name.has_value());
    EXPECT_EQ(config.effectiveName(), "Default");
    store.save(config);
    auto json = nlohmann::json::parse(readFile(file));
    EXPECT_FALSE(json.contains("name"));
    EXPECT_FALSE(json.contains("additionalForwarders"));

    // A blank name is no name, and a set one is kept.
    writeFile(file, "{" + kFirst + R"(,"name":"  ","additionalForwarders":[]})");
    EXPECT_FALSE(store.load().name.has_value());
    // config still comes from the first load, so this save also replaces the blank name in the
    // file.
    config.name = "data";
    store.save(config);
    EXPECT_EQ(store.load().name, "data");
}

// Where load marks a colliding entry and carries on, save raises for it and writes nothing.
TEST(ConfigStoreForwarderKeys, SaveRefusesForwardersThatCollideAndKeepsTheFile)
{
    BrevantTest::TempDir home;
    const auto file = home / "config.json";
    ConfigStore store{file};
    writeFile(file, fileWith({entry("backup", "127.0.0.1", 18090)}));
    const auto before = readFile(file);
    auto config = store.load();

    auto added = config.additionalForwarders.front();
    added.name = "other";
    const std::vector<std::pair<BrevantCore::AdditionalForwarder, std::string>> collisions = {
        {added, R"(listenAddressInUse(host: "127.0.0.1", port: 18090, forwarder: "backup"))"},
        {[&] {
             auto same = added;
             same.listenPort = 18091;
             same.name = "backup";
             return same;
         }(),
         R"(duplicateForwarderName("backup"))"},
        {[&] {
             auto blank = added;
             blank.listenPort = 18091;
             blank.name = "";
             return blank;
         }(),
         "emptyForwarderName"},
    };
    for (const auto& [forwarder, description] : collisions) {
        auto changed = config;
        changed.additionalForwarders.push_back(forwarder);
        try {
            store.save(changed);
            ADD_FAILURE() << "saved " << description;
        } catch (const ForwarderConfig::ValidationError& error) {
            EXPECT_EQ(error.description(), description);
        }
        EXPECT_EQ(readFile(file), before);
    }
}

// A wrong entry costs only itself, but a value that is not an array has no entries to keep, so the
// whole file counts as bad and load returns the defaults.
TEST(ConfigStoreForwarderKeys, NonArrayIsABadFile)
{
    BrevantTest::TempDir home;
    const auto file = home / "config.json";
    ConfigStore store{file};
    writeFile(file, "{" + kFirst + R"(,"additionalForwarders":{"name":"x"}})");
    EXPECT_EQ(store.load(), ForwarderConfig::defaults());
}

TEST(JsonArrayTexts, CutsTheElementsOfTheLastMemberOfThatName)
{
    const std::vector<std::tuple<const char*, std::vector<std::string>>> cases = {
        {R"({"a":[1, "x,]\"y" ,{"b":[{}]}], "c":[9]})", {"1", R"("x,]\"y")", R"({"b":[{}]})"}},
        {R"( {"c":{"a":[5]},"a" :[ ]})", {}},
        {"\xEF\xBB\xBF{\"a\":[true,null]}", {"true", "null"}},
        {R"({"\u0061":[7]})", {"7"}},
        {R"({"a":[1],"a":[2, 3]})", {"2", "3"}},
        {R"({"a":{"x":1}})", {}},
        {"[1]", {}},
        {"{\"a\":[1, half", {}},
    };
    for (const auto& [document, elements] : cases) {
        EXPECT_EQ(BrevantCore::JsonArrayTexts::of(document, "a"), elements) << document;
    }
}

} // namespace
