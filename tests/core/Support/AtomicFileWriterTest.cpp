/*
 * Writes files through AtomicFileWriter into a temporary folder and checks the content, the
 * permissions and the error text, then checks how DescriptionText quotes plain and optional
 * strings.
 */
#include "BrevantCore/Support/AtomicFileWriter.h"
#include "BrevantCore/Support/DescriptionText.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using BrevantCore::AtomicFileWriter;
using BrevantCore::DescriptionText;

TEST(AtomicFileWriter, ReplacesContentAndLeavesNoTemporaryFile)
{
    BrevantTest::TempDir dir;
    const auto file = dir / "f.txt";
    AtomicFileWriter::write(file, "first");
    AtomicFileWriter::write(file, "second");
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "second");
    // Counts the folder's entries; a temporary file left by either write would make it more than
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // The mask keeps only the nine read, write and execute bits, which must be exactly 0600.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicFileWriter, MissingFolderRaisesWithThePathInTheText)
{
    BrevantTest::TempDir dir;
    try {
        AtomicFileWriter::write(dir / "missing" / "f.txt", "x");
        // Reached only if write() returns normally, which would hide the failure from the caller.
        FAIL();
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("missing/f.txt"), std::string::npos) << error.what();
    }
}

TEST(DescriptionText, QuotesWithBackslashEscapes)
{
    EXPECT_EQ(DescriptionText::quoted("a\"b\\c\n\t\x01"), "\"a\\\"b\\\\c\\n\\t\\u{1}\"");
    EXPECT_EQ(DescriptionText::optionalQuoted(std::string("ftp")), "Optional(\"ftp\")");
    EXPECT_EQ(DescriptionText::optionalQuoted(std::nullopt), "nil");
}

} // namespace
