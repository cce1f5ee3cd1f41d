// The service log where its path holds something other than a plain file (a real FIFO, a
// symbolic link, a folder), on a really full disk (a tmpfs) and after a file that does not
// end with a line feed: the log never blocks, never writes through a link, and never leaves
// a line glued to the next.

#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Logging/PosixTimeZone.h"

#include "support/Fifo.h"
#include "support/FileText.h"
#include "support/TempDir.h"
#include "support/TmpfsMount.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using BrevantCore::LogManager;
using BrevantTest::readFile;
using BrevantTest::writeFile;
using Clock = std::chrono::system_clock;

// Gives a moment on 2026-12-18 at 11:49 UTC; with the UTC0 zone used below, at(16) is stamped
// 11:49:16.
Clock::time_point at(int second)
{
    using namespace std::chrono;
    return sys_days{year{2026} / 12 / 18} + hours{11} + minutes{49} + seconds{second};
}

// What an operation raised, or "" when it returned normally.
template <typename Operation> std::string failureOf(Operation operation)
{
    // Only std::system_error becomes text. An exception of another type passes through and fails
    // the test.
    try {
        operation();
    } catch (const std::system_error& error) {
        return error.what();
    }
    return {};
}

enum class Occupant { fifo, linkToFile, danglingLink, linkToFifo, folder };

struct OccupantCase {
    const char* name;
    Occupant occupant;
    // Lets GoogleTest print the row's name instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const OccupantCase& row) { return out << row.name; }
};

class LogPathOccupant : public testing::TestWithParam<OccupantCase> {
protected:
    // The members, log included, are built before SetUp runs, so the occupant appears after the
    // manager's construction but before its first operation.
    void SetUp() override
    {
        fs::create_directories(logPath.parent_path());
        switch (GetParam().occupant) {
        case Occupant::fifo:
            fifo = std::make_unique<BrevantTest::Fifo>(logPath);
            break;
        case Occupant::linkToFile:
            // This text is compared again after the operations to show that nothing was written
            // through the link.
            writeFile(elsewhere, "someone else's file\n");
            fs::create_symlink(elsewhere, logPath);
            break;
        case Occupant::danglingLink:
            fs::create_symlink(elsewhere, logPath);
            break;
        case Occupant::linkToFifo:
            // The FIFO lies behind the link, so opening the path by following it could block just
            // as on a direct FIFO.
            fifo = std::make_unique<BrevantTest::Fifo>(elsewhere);
            fs::create_symlink(elsewhere, logPath);
            break;
        case Occupant::folder:
            fs::create_directories(logPath);
            break;
        }
    }

    // Runs the operation, unblocking a FIFO if it hangs there.
    template <typename Operation> std::string boundedFailureOf(Operation operation)
    {
        std::string failure;
        // The result leaves through the captured variable, because returnsWithin reports just
        // whether the call came back in time.
        const auto call = [&] { failure = failureOf(operation); };
        if (fifo) {
            EXPECT_TRUE(fifo->returnsWithin(call)) << "blocked on the FIFO";
        } else {
            call();
        }
        return failure;
    }

    BrevantTest::TempDir temp;
    fs::path logPath = temp / "Logs" / "Brevant" / "service.log";
    fs::path elsewhere = temp / "elsewhere";
    std::unique_ptr<BrevantTest::Fifo> fifo;
    LogManager log{logPath, std::make_shared<BrevantCore::PosixTimeZone>("UTC0")};
};

TEST_P(LogPathOccupant, IsNeitherWrittenNorReadNorFollowedAndNothingBlocks)
{
    // symlink_status looks at the link itself, where status would follow it to its target.
    const auto typeBefore = fs::symlink_status(logPath).type();
    // A braced list is evaluated from left to right, so append, readRecent and prune run in this
    // order.
    const std::string failures[] = {
        boundedFailureOf([&] { log.append("Configuration loaded", at(16)); }),
        boundedFailureOf([&] { log.readRecent(524288); }),
        boundedFailureOf([&] { log.prune(1, at(17)); }),
    };
    for (const auto& failure : failures) {
        // An operation that returned normally left an empty string, which fails this check as
        // well, so one line proves both that it raised and that the message names the path.
        EXPECT_NE(failure.find(logPath.string()), std::string::npos) << "'" << failure << "'";
    }
    EXPECT_EQ(fs::symlink_status(logPath).type(), typeBefore);
    if (GetParam().occupant == Occupant::linkToFile) {
        EXPECT_EQ(readFile(elsewhere), "someone else's file\n");
    }
    if (GetParam().occupant == Occupant::danglingLink) {
        // An append that followed the link would have created its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogPathOccupant,
                         testing::Values(OccupantCase{"Fifo", Occupant::fifo},
                                         OccupantCase{"LinkToAFile", Occupant::linkToFile},
                                         OccupantCase{"DanglingLink", Occupant::danglingLink},
                                         OccupantCase{"LinkToAFifo", Occupant::linkToFifo},
                                         OccupantCase{"Folder", Occupant::folder}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(LogManagerLineStart, EveryLineStartsOnALineOfItsOwn)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"no file yet", "", "[2026-12-18 11:49:16] next\n"},
        {"empty file", "", "[2026-12-18 11:49:16] next\n"},
        {"ends with a line feed", "[2026-12-18 11:49:15] one\n",
         "[2026-12-18 11:49:15] one\n[2026-12-18 11:49:16] next\n"},
        {"cut off mid-line", "[2026-12-18 11:49:15] on",
         "[2026-12-18 11:49:15] on\n[2026-12-18 11:49:16] next\n"},
        {"only a partial stamp", "[20", "[20\n[2026-12-18 11:49:16] next\n"},
    };
    for (const auto& c : cases) {
        BrevantTest::TempDir temp;
        const auto path = temp / "service.log";
        // The first two cases share an empty text, so the name decides whether the file exists at
        // all.
        if (std::string(c.name) != "no file yet") {
            writeFile(path, c.before);
        }
        LogManager log(path, std::make_shared<BrevantCore::PosixTimeZone>("UTC0"));
        log.append("next", at(16));
        // A file cut off at [20 gets a line feed first and then the full new line; a missing or
        // empty file must not start with a blank line.
        EXPECT_EQ(readFile(path), c.after) << c.name;
    }
}

TEST(LogManagerFullDisk, AShortWriteIsCutBackAndTheNextLineStartsCleanly)
{
    BrevantTest::TempDir temp;
    const auto folder = temp / "Brevant";
    BrevantTest::TmpfsMount disk(folder, 64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason();
    }
    const auto path = folder / "service.log";
    LogManager log(path, std::make_shared<BrevantCore::PosixTimeZone>("UTC0"));
    log.append("Configuration loaded", at(15));
    // Taken before the disk is filled, as the state the failed append has to restore.
    const std::string before = readFile(path);
    disk.fill();

    // The file's last page still has room, so the kernel takes the first part of this line
    // and then reports the disk full.
    const std::string longMessage = "ERROR: " + std::string(16 * 1024, 'x');
    try {
        // The line is 22 bytes of stamp, 16391 of message and a line feed, so with 4096-byte pages
        // it cannot fit in what the last page has left.
        log.append(longMessage, at(16));
        ADD_FAILURE() << "a write to a full disk succeeded";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOSPC) << error.what();
    }
    // The part the kernel accepted must be gone again, or the next append would follow a fragment.
    EXPECT_EQ(readFile(path), before);

    fs::remove(folder / "filler");
    log.append("socat started [PID=42]", at(17));
    EXPECT_EQ(readFile(path), before + "[2026-12-18 11:49:17] socat started [PID=42]\n");
}

} // namespace
