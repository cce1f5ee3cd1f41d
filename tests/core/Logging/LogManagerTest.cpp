/*
 * Exercises the service log on real files: stamped appends, tail reads, clearing, stamp parsing
 * and pruning by age. Instants are given in UTC and turned into Berlin wall time by a
 * PosixTimeZone, so the expected stamps are one hour ahead in winter and two in summer. The
 * pruning tests write a file with chosen lines, prune it at an explicit time and compare the whole
 * file. Prune joins the other pieces: its cutoff is the same wall time some calendar days back,
 * and it drops lines whose leading stamp lies before that.
 */
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Logging/PosixTimeZone.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using BrevantTest::readFile;
using BrevantTest::writeFile;
using namespace std::chrono_literals;
using BrevantCore::LocalDateTime;
using BrevantCore::LogManager;
using BrevantCore::PosixTimeZone;
using Clock = std::chrono::system_clock;

// Central European time with its daylight-saving rule, so the tests do not depend on the
// machine's zone or on an installed zone database.
const std::string berlinRule = "CET-1CEST,M3.5.0,M10.5.0/3";

mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

Clock::time_point utc(int y, unsigned m, unsigned d, int hh, int mm, int ss)
{
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

class LogManagerTest : public ::testing::Test {
protected:
    BrevantTest::TempDir temp;
    fs::path logPath = temp / "state" / "Logs" / "Brevant" / "service.log";
    std::shared_ptr<PosixTimeZone> berlin = std::make_shared<PosixTimeZone>(berlinRule);
    // Built last because it takes logPath and berlin; the log's folders do not exist yet.
    LogManager log{logPath, berlin};
};

TEST_F(LogManagerTest, FirstAppendCreatesPrivateFolderAndFileWithOneLine)
{
    log.append("Configuration loaded", utc(2025, 3, 1, 13, 5, 9));

    EXPECT_EQ(readFile(logPath), "[2025-03-01 14:05:09] Configuration loaded\n");
    EXPECT_EQ(modeOf(logPath), 0600u);
    EXPECT_EQ(modeOf(logPath.parent_path()), 0700u);
    // The upper folders that had to be created are private too, not just the last one.
    EXPECT_EQ(modeOf(temp / "state"), 0700u);
}

TEST_F(LogManagerTest, AppendsAfterExistingContentInCallOrderWithMessagesVerbatim)
{
    writeFile(logPath, "earlier line\n");
    log.append("socat started [PID=42]", utc(2025, 7, 1, 8, 0, 0));
    log.append("ERROR: first\nsecond line\n", utc(2025, 7, 1, 8, 0, 1));

    // The message's own final line feed is kept and append adds one more, hence the blank line at
    // the end; the message's second line carries no stamp.
    EXPECT_EQ(readFile(logPath), "earlier line\n"
                                 "[2025-07-01 10:00:00] socat started [PID=42]\n"
                                 "[2025-07-01 10:00:01] ERROR: first\nsecond line\n\n");
}

TEST_F(LogManagerTest, StampsAreWallClockSecondsOfTheZone)
{
    struct Case {
        Clock::time_point at;
        std::string expected;
    };
    // In 2025 the clocks change at 01:00 UTC on 30 March and 26 October. The two October cases lie
    // an hour apart yet give the same stamp, so a stamp alone cannot always be turned back into
    // one instant.
    const Case cases[] = {
        {utc(2025, 1, 15, 23, 30, 0), "2025-01-16 00:30:00"},           // winter, crosses midnight
        {utc(2025, 7, 15, 12, 0, 0), "2025-07-15 14:00:00"},            // summer time
        {utc(2025, 3, 30, 0, 59, 59), "2025-03-30 01:59:59"},           // last second before the change
        {utc(2025, 3, 30, 1, 0, 0), "2025-03-30 03:00:00"},             // clocks jump forward
        {utc(2025, 10, 26, 0, 30, 0), "2025-10-26 02:30:00"},           // first 02:30 (summer)
        {utc(2025, 10, 26, 1, 30, 0), "2025-10-26 02:30:00"},           // second 02:30 (winter)
        {utc(2025, 12, 31, 22, 59, 59) + 999ms, "2025-12-31 23:59:59"}, // fractions are cut, not rounded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(log.timestamp(c.at), c.expected);
    }
    EXPECT_EQ(
        LogManager(logPath, std::make_shared<PosixTimeZone>("UTC0")).timestamp(utc(2025, 1, 2, 3, 4, 5)),
        "2025-01-02 03:04:05");
}

TEST_F(LogManagerTest, ZoneDatabaseNamesWorkLikeTheirRule)
{
    if (!fs::exists("/usr/share/zoneinfo/Europe/Berlin")) {
        GTEST_SKIP() << "no zone database installed";
    }
    const LogManager named(logPath, std::make_shared<PosixTimeZone>("Europe/Berlin"));
    for (const auto at :
         {utc(2025, 3, 30, 1, 0, 0), utc(2025, 10, 26, 1, 30, 0), utc(2024, 2, 29, 12, 0, 0)}) {
        EXPECT_EQ(named.timestamp(at), log.timestamp(at));
    }
}

TEST_F(LogManagerTest, ReadRecentReturnsTheTailCutOnBytes)
{
    struct Case {
        std::string name;
        std::string content;
        std::size_t maxBytes;
        std::string expected;
    };
    std::string hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(static_cast<char>('0' + i % 10));
    }
    // In the first case bytes 90 to 99 remain, which read 0123456789. The last text is 7 bytes
    // long, so a limit of 5 starts at its third byte: two leftover bytes become a replacement
    // character each and the second character survives whole.
    const Case cases[] = {
        {"last ten of a hundred", hundred, 10, hundred.substr(90)},
        {"small file whole", "abcde", 10, "abcde"},
        {"exact size", "abcde", 5, "abcde"},
        {"zero bytes", "abcde", 0, ""},
        {"empty file", "", 10, ""},
        // 中 is E4 B8 AD: the cut leaves its two continuation bytes.
        {"cut inside a character", "x\xE4\xB8\xAD\xE6\x96\x87", 5, "\uFFFD\uFFFD\xE6\x96\x87"},
    };
    for (const auto& c : cases) {
        writeFile(logPath, c.content);
        EXPECT_EQ(log.readRecent(c.maxBytes), c.expected) << c.name;
    }
}

TEST_F(LogManagerTest, ReadRecentReplacesEveryInvalidSequence)
{
    struct Case {
        std::string name;
        std::string bytes;
        std::string expected;
    };
    const std::string r = "\uFFFD";
    // The number of replacements follows the bytes. A sequence that began validly but was cut
    // short, such as E4 B8 or F0 9F 98, gives one. Where the bytes could never begin a character,
    // as in C0 AF, ED A0 80 or F4 90 80 80, each byte gives its own.
    const Case cases[] = {
        {"valid text passes", "ok \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
         "ok \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"stray continuation", "a\x80z", "a" + r + "z"},
        {"overlong slash", "\xC0\xAF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"truncated at the end", "a\xE4\xB8", "a" + r},
        {"truncated before ASCII", "\xF0\x9F\x98z", r + "z"},
        {"invalid lead bytes", "\xFE\xFF", r + r},
    };
    for (const auto& c : cases) {
        writeFile(logPath, c.bytes);
        EXPECT_EQ(log.readRecent(1024), c.expected) << c.name;
    }
}

TEST_F(LogManagerTest, MissingFileReadsEmptyAndPruneCreatesNothing)
{
    // A missing file counts as an empty log, not as an error, and pruning it must not even create
    // the folder.
    EXPECT_EQ(log.readRecent(524288), "");
    log.prune(7, utc(2025, 3, 1, 0, 0, 0));
    EXPECT_FALSE(fs::exists(logPath.parent_path()));
}

TEST_F(LogManagerTest, ClearLeavesAnEmptyPrivateFile)
{
    log.clear();
    EXPECT_EQ(readFile(logPath), "");
    EXPECT_EQ(modeOf(logPath), 0600u);
    EXPECT_EQ(modeOf(logPath.parent_path()), 0700u);

    log.append("line", utc(2025, 3, 1, 0, 0, 0));
    log.clear();
    EXPECT_TRUE(fs::exists(logPath));
    EXPECT_EQ(readFile(logPath), "");
}

TEST_F(LogManagerTest, FileSystemFailuresAreRaised)
{
    // A regular file where the folder should be stops root as well.
    writeFile(temp / "blocker", "x");
    LogManager blocked(temp / "blocker" / "service.log", berlin);
    EXPECT_THROW(blocked.append("x", Clock::now()), std::system_error);
    EXPECT_THROW(blocked.clear(), std::system_error);

    fs::create_directories(logPath);
    try {
        // Linux lets a folder be opened for reading, so the error may come as late as the read; it
        // still has to name the path.
        log.readRecent(10);
        FAIL() << "reading a folder succeeded";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find(logPath.string()), std::string::npos) << error.what();
    }
}

TEST_F(LogManagerTest, ParseBracketTimestampNeedsBracketStampBracket)
{
    const auto stamped = berlin->instant(LocalDateTime{2025, 3, 1, 14, 5, 9});
    ASSERT_TRUE(stamped);
    struct Case {
        std::string line;
        bool dated;
    };
    // The closing bracket must be at index 20, after 19 characters of stamp. Several rows keep
    // that shape and fail in one other respect: the month 3 is made up to length with a space, a T
    // replaces the separator, and 2025 has no 29 February.
    const Case cases[] = {
        {"[2025-03-01 14:05:09]", true}, // exactly 21 characters
        {"[2025-03-01 14:05:09] Configuration loaded", true},
        {"[2025-03-01 14:05:09", false}, // 20 characters, no closing bracket
        {"x[2025-03-01 14:05:09]", false},
        {" [2025-03-01 14:05:09] x", false},
        {"(2025-03-01 14:05:09) x", false},
        {"[2025-03-01 14:05:09 ] x", false},
        {"[2025-03-01T14:05:09] x", false},
        {"[2025-3-01 14:05:09 ] x", false},
        {"[abcdefghijklmnopqrs] x", false},
        {"[2025-02-29 10:00:00] not a leap year", false},
        {"[2025-13-01 10:00:00] x", false},
        {"[2025-03-01 24:00:00] x", false},
        {"[2025-03-01 14:60:00] x", false},
        {"[2025-03-01 14:05:60] x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto parsed = log.parseBracketTimestamp(c.line);
        EXPECT_EQ(parsed.has_value(), c.dated) << c.line;
        if (parsed && c.line.starts_with("[2025-03-01 14:05:09]")) {
            EXPECT_EQ(*parsed, *stamped) << c.line;
        }
    }
    EXPECT_EQ(log.parseBracketTimestamp("[2024-02-29 23:00:00]"), utc(2024, 2, 29, 22, 0, 0));
}

TEST_F(LogManagerTest, PruneDropsOnlyDatedLinesBeforeTheCutoff)
{
    // The cutoff is 2025-03-03 12:00:00. A stamp equal to it stays and one a second earlier goes.
    // Lines are judged singly: the continuation outlives the dropped line above it, and a line
    // without a valid stamp is kept whatever its age.
    writeFile(logPath, "[2025-03-03 11:59:59] a second too old\n"
                       "continuation of the dropped line\n"
                       "[2025-03-03 12:00:00] exactly at the cutoff\n"
                       "\n"
                       "[abcdefghijklmnopqrs] bracketed but undated\n"
                       "[2025-02-30 10:00:00] impossible date\n"
                       "[2025-03-01 10:00:00]\n"
                       "[2025-03-01 10:00:00\n"
                       "undated line\n"
                       "\n"
                       "[2025-03-10 11:59:59] recent\n");
    log.prune(7, utc(2025, 3, 10, 11, 0, 0)); // 12:00:00 in Berlin

    EXPECT_EQ(readFile(logPath), "continuation of the dropped line\n"
                                 "[2025-03-03 12:00:00] exactly at the cutoff\n"
                                 "\n"
                                 "[abcdefghijklmnopqrs] bracketed but undated\n"
                                 "[2025-02-30 10:00:00] impossible date\n"
                                 "[2025-03-01 10:00:00\n"
                                 "undated line\n"
                                 "\n"
                                 "[2025-03-10 11:59:59] recent\n");
    EXPECT_EQ(modeOf(logPath), 0600u);
}

TEST_F(LogManagerTest, PruneHandlesStampsFarOutsideTheClockRange)
{
    // Stamps beyond the year 2262 do not fit the clock's nanoseconds; they must still compare.
    writeFile(logPath, "[4617-02-01 06:05:02] far future\n[1000-01-01 00:00:00] far past\n");
    log.prune(7, utc(2025, 3, 10, 11, 0, 0));
    EXPECT_EQ(readFile(logPath), "[4617-02-01 06:05:02] far future\n");
}

TEST_F(LogManagerTest, PruneWithARetentionOfCenturiesKeepsEverythingNewerThanItsCutoff)
{
    // 200000 days before 2025 is the year 1477, before the clock's nanoseconds begin (1677):
    // the cutoff must not wrap to a date in the future and drop the whole log.
    const auto now = utc(2025, 3, 10, 11, 0, 0) + std::chrono::milliseconds(500);
    writeFile(logPath, "[1000-01-01 00:00:00] older than the cutoff\n"
                       "[1600-01-01 00:00:00] newer than the cutoff\n"
                       "[2025-03-09 12:00:00] yesterday\n");
    // The stamps from 1000 and 1600 enclose the cutoff in 1477, so a cutoff far off in either
    // direction changes the result.
    log.prune(200000, now);
    EXPECT_EQ(readFile(logPath), "[1600-01-01 00:00:00] newer than the cutoff\n"
                                 "[2025-03-09 12:00:00] yesterday\n");
    // The zone reports no value for a moment the clock cannot hold, so prune has to reach its
    // decision without one.
    EXPECT_FALSE(berlin->sameWallTimeDaysBefore(now, 200000).has_value());
}

TEST_F(LogManagerTest, PruneComparesWholeSecondStampsWithAFractionalCutoff)
{
    writeFile(logPath, "[2025-03-03 12:00:00] just before\n[2025-03-03 12:00:01] just after\n");
    // The cutoff is 12:00:00.5. The stamp 12:00:00 lies half a second before it and goes, although
    // both show the same second.
    log.prune(7, utc(2025, 3, 10, 11, 0, 0) + std::chrono::milliseconds(500));
    EXPECT_EQ(readFile(logPath), "[2025-03-03 12:00:01] just after\n");
}

TEST_F(LogManagerTest, PruneKeepsAMissingFinalLineFeedMissingAndAcceptsZeroDays)
{
    writeFile(logPath, "[2025-03-10 11:59:59] before now\n[2025-03-10 12:00:00] now");
    // Zero days makes the cutoff the present moment, 12:00:00 in Berlin, so the equal stamp stays.
    // No line feed may be added to the last line.
    log.prune(0, utc(2025, 3, 10, 11, 0, 0));
    EXPECT_EQ(readFile(logPath), "[2025-03-10 12:00:00] now");
}

TEST_F(LogManagerTest, PruneCountsCalendarDaysAcrossTheSpringChange)
{
    // 2025-04-02 12:00 in Berlin (summer time); seven calendar days earlier is 2025-03-26
    // 12:00 winter time, which is only 7 * 24 - 1 hours before.
    const auto now = utc(2025, 4, 2, 10, 0, 0);
    EXPECT_EQ(berlin->sameWallTimeDaysBefore(now, 7), now - (7h * 24 - 1h));
    EXPECT_EQ(berlin->sameWallTimeDaysBefore(now + 250ms, 7), now + 250ms - (7h * 24 - 1h));

    // A cutoff of 168 hours would be 11:00:00 and would keep the first line; the calendar rule
    // gives 12:00:00 and drops it.
    writeFile(logPath, "[2025-03-26 11:59:59] dropped\n[2025-03-26 12:00:00] kept\n");
    log.prune(7, now);
    EXPECT_EQ(readFile(logPath), "[2025-03-26 12:00:00] kept\n");
}

TEST_F(LogManagerTest, PruneAcrossTheAutumnChange)
{
    // 2025-10-29 12:00 winter time; 7 days earlier is 2025-10-22 12:00 summer time, 7 * 24 + 1 hours.
    const auto now = utc(2025, 10, 29, 11, 0, 0);
    EXPECT_EQ(berlin->sameWallTimeDaysBefore(now, 7), now - (7h * 24 + 1h));
}

TEST_F(LogManagerTest, PruneLeavesTheFileAloneWhenItMustNot)
{
    const std::string undecodable = "[2020-01-01 00:00:00] old\n\xFF broken\n";
    writeFile(logPath, undecodable);

    // A negative retention leaves the file alone without even objecting to its bytes, which raise
    // an error with 7 days.
    log.prune(-1, utc(2025, 3, 1, 0, 0, 0));
    EXPECT_EQ(readFile(logPath), undecodable);

    try {
        // The first line is old enough to drop, but text that is not valid UTF-8 is refused as a
        // whole, so the file keeps its bytes.
        log.prune(7, utc(2025, 3, 1, 0, 0, 0));
        FAIL() << "invalid UTF-8 was pruned";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EILSEQ);
    }
    EXPECT_EQ(readFile(logPath), undecodable);
}

} // namespace

namespace {

// Prune decides most lines by their text alone; every line must still be decided exactly
// as converting its stamp says, also across a daylight-saving change near the cutoff.
TEST_F(LogManagerTest, PruneAgreesWithTheStampsInstantsAroundTheCutoff)
{
    // 2025-03-30 is the spring change in Berlin: retention of one day from the 31st puts the
    // cutoff beside it.
    const auto now = utc(2025, 3, 31, 0, 30, 0);
    std::string content;
    std::string expected;
    // Steps of 7 minutes run from 14 days before now to 56 minutes after it; since 20160 divides
    // by 7, one line falls exactly on now.
    for (int minutes = -14 * 24 * 60; minutes <= 60; minutes += 7) {
        const auto at = now + std::chrono::minutes(minutes);
        const std::string line = "[" + log.timestamp(at) + "] line " + std::to_string(minutes);
        content += line + "\n";
        // Now is 02:30 on 31 March in Berlin, and 02:30 a day earlier falls in the hour that the
        // clocks skipped.
        const auto cutoff = berlin->sameWallTimeDaysBefore(std::chrono::floor<std::chrono::seconds>(now), 1);
        if (*log.parseBracketTimestamp(line) >= *cutoff) {
            expected += (expected.empty() ? "" : "\n") + line;
        }
    }
    writeFile(logPath, content);
    log.prune(1, now);
    EXPECT_EQ(readFile(logPath), expected + "\n");
    // Guards against an empty comparison: the line at now must be kept and the one 35 hours before
    // it dropped.
    EXPECT_NE(expected.find("line 0\n"), std::string::npos);
    EXPECT_EQ(expected.find("line -2100\n"), std::string::npos);
}

} // namespace
