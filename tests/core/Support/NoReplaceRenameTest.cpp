/*
 * Runs the same two checks on two ways of moving a file, handed in as the test parameter: the move
 * to a free name succeeds, and the move onto an existing name fails and leaves both files as they
 * were.
 */
#include "BrevantCore/Support/NoReplaceRename.h"

#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using BrevantCore::NoReplaceRename;
using Move = std::function<void(const fs::path&, const fs::path&)>;

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both the rename and the link fallback (used where the file system has no
// RENAME_NOREPLACE) must move a file and refuse to replace one.
class NoReplaceRenameTest : public testing::TestWithParam<Move> {};

TEST_P(NoReplaceRenameTest, MovesToAFreeName)
{
    BrevantTest::TempDir dir;
    // The unnamed stream is destroyed at the end of the statement, so the text is on file before
    // the move starts.
    std::ofstream(dir / "a") << "bad config";
    GetParam()(dir / "a", dir / "b");
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(contentOf(dir / "b"), "bad config");
}

TEST_P(NoReplaceRenameTest, NeverReplacesAnExistingFile)
{
    BrevantTest::TempDir dir;
    std::ofstream(dir / "a") << "second";
    std::ofstream(dir / "b") << "first";
    try {
        GetParam()(dir / "a", dir / "b");
        FAIL();
    } catch (const std::system_error& error) {
        // Callers can tell a taken name from other failures by this errno.
        EXPECT_EQ(error.code().value(), EEXIST);
    }
    // The source must survive a refused move, or its content would be lost.
    EXPECT_EQ(contentOf(dir / "a"), "second");
    EXPECT_EQ(contentOf(dir / "b"), "first");
}

// Another way of moving is covered by adding it here, provided it takes a source and a target
// path.
INSTANTIATE_TEST_SUITE_P(Ways, NoReplaceRenameTest,
                         testing::Values(Move(&NoReplaceRename::move), Move(&NoReplaceRename::moveByLink)));

} // namespace
