/*
 * Fills a folder with files whose names are close to the writer's temporary names, runs the
 * clean-up for config.json and compares what is left with the exact list expected. A second test
 * runs the same clean-up for a folder that does not exist.
 */
#include "BrevantCore/Support/AtomicFileWriter.h"

#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using BrevantCore::AtomicFileWriter;

// Only what an interrupted write of this very file leaves goes; everything else in the folder,
// however alike its name, stays.
TEST(AtomicFileWriterLeftovers, RemovesOnlyTheTemporaryFilesOfTheTarget)
{
    BrevantTest::TempDir home;
    // A leftover is a dot, the target's name, ".tmp-" and six characters.
    const std::vector<std::string> leftovers = {".config.json.tmp-a1B2c3", ".config.json.tmp-XXXXXX"};
    // Each name misses that pattern by one thing: five characters in "short", seven in "a1B2c3d",
    // another target, or no leading dot.
    const std::vector<std::string> kept = {"config.json",
                                           ".config.json.tmp-short",
                                           ".other.json.tmp-a1B2c3",
                                           "config.json.tmp-a1B2c3",
                                           ".config.json.tmp-a1B2c3d",
                                           "config.json.invalid-2025-03-01T06-05-09Z"};
    for (const auto& name : leftovers) {
        std::ofstream(home / name) << "x";
    }
    for (const auto& name : kept) {
        std::ofstream(home / name) << "x";
    }
    // "folder" has six letters, so this name fits the pattern in full; it must stay because it is
    // a directory.
    fs::create_directory(home / ".config.json.tmp-folder");

    AtomicFileWriter::removeLeftovers(home / "config.json");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home.path())) {
        names.push_back(entry.path().filename().string());
    }
    auto expected = kept;
    expected.push_back(".config.json.tmp-folder");
    // A directory iterator gives entries in no fixed order, so both lists are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(AtomicFileWriterLeftovers, MissingFolderIsNoError)
{
    BrevantTest::TempDir home;
    EXPECT_NO_THROW(AtomicFileWriter::removeLeftovers(home / "missing" / "config.json"));
}

} // namespace
