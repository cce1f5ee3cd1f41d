/*
 * Tests the copy of the service log that goes to the systemd journal. journalText turns a message
 * into prefixed lines, namesDescriptor decides whether a descriptor is the stream that a device
 * and inode pair names, and mirror sends the lines. A socket pair takes the journal's place: the
 * mirror, handed to LogManager or called directly, writes to one end while the test reads, ignores
 * or closes the other.
 */
#include "BrevantCore/Logging/JournalStreamMirror.h"
#include "BrevantCore/Logging/LogManager.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using BrevantCore::JournalStreamMirror;

struct PriorityCase {
    const char* name;
    const char* message;
    // The expected text with its syslog prefix: 3 for errors, 4 for warnings and 6 for
    // information.
    const char* journal;
};

class JournalPriority : public testing::TestWithParam<PriorityCase> {};

TEST_P(JournalPriority, EachLineCarriesTheMessagesSyslogPriority)
{
    EXPECT_EQ(JournalStreamMirror::journalText(GetParam().message), GetParam().journal);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, JournalPriority,
    testing::Values(PriorityCase{"error", "ERROR: Health check failed: refused",
                                 "<3>ERROR: Health check failed: refused\n"},
                    PriorityCase{"warning", "WARNING: socat did not end on SIGTERM",
                                 "<4>WARNING: socat did not end on SIGTERM\n"},
                    PriorityCase{"info", "Configuration loaded", "<6>Configuration loaded\n"},
                    // Only the level word at the start counts, not one quoted later.
                    PriorityCase{"quotedLevel", "socat said ERROR: x", "<6>socat said ERROR: x\n"},
                    PriorityCase{"lowerCase", "error: x", "<6>error: x\n"},
                    // The journal splits at line feeds: every piece keeps the priority.
                    PriorityCase{"multiLine", "ERROR: first\nsecond", "<3>ERROR: first\n<3>second\n"},
                    PriorityCase{"empty", "", "<6>\n"}),
    [](const testing::TestParamInfo<PriorityCase>& row) { return std::string(row.param.name); });

// Identifies the open file as device:inode, the form systemd uses for JOURNAL_STREAM.
std::string streamOf(int descriptor)
{
    struct stat status {};
    EXPECT_EQ(::fstat(descriptor, &status), 0);
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

TEST(JournalStreamMirror, OnlyTheStreamJournalStreamNamesIsTheJournal)
{
    BrevantTest::TempDir dir;
    // Both files stay open together, so their inode numbers are sure to differ.
    const int file = ::open((dir / "err").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    const int other = ::open((dir / "other").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_GE(other, 0);
    EXPECT_TRUE(JournalStreamMirror::namesDescriptor(streamOf(file), file));
    EXPECT_FALSE(JournalStreamMirror::namesDescriptor(streamOf(other), file));
    // Malformed values give false instead of raising an error: missing halves, letters, a third
    // part, a sign or a leading space.
    for (const char* bad : {"", ":", "12", "12:", ":34", "a:b", "1:2:3", "-1:5", " 1:2"}) {
        EXPECT_FALSE(JournalStreamMirror::namesDescriptor(bad, file)) << bad;
    }
    ::close(file);
    ::close(other);
}

// What the journal's end of the stream has received so far.
std::string drain(int descriptor)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        // MSG_DONTWAIT makes an empty socket return -1 at once, which ends the loop; 0 would mean
        // that the other end was closed.
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

TEST(JournalStreamMirror, TheLogSendsEveryLineThereAsWellEvenWhenTheFileCannotBeWritten)
{
    BrevantTest::TempDir dir;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // Both managers below share this mirror, so their lines arrive on one stream in call order.
    auto mirror = std::make_shared<JournalStreamMirror>(ends[0]);
    BrevantCore::LogManager log(dir / "logs" / "service.log", std::make_shared<BrevantCore::LocalTimeZone>(),
                                mirror);
    log.append("Configuration loaded", std::chrono::system_clock::now());
    log.append("ERROR: Failed to start service: x", std::chrono::system_clock::now());

    // A log folder that is a file: the file log fails, the journal still hears why.
    BrevantTest::writeFile(dir / "blocked", "");
    BrevantCore::LogManager blocked(dir / "blocked" / "service.log",
                                    std::make_shared<BrevantCore::LocalTimeZone>(), mirror);
    // The exception still reaches the caller, yet the line must be on the stream by then, so a
    // failing file may not skip the mirror.
    EXPECT_THROW(blocked.append("WARNING: lost in the file", std::chrono::system_clock::now()),
                 std::exception);

    EXPECT_EQ(
        drain(ends[1]),
        "<6>Configuration loaded\n<3>ERROR: Failed to start service: x\n<4>WARNING: lost in the file\n");
    // The file keeps its own lines, stamped, without any priority.
    const std::string file = BrevantTest::readFile(dir / "logs" / "service.log");
    EXPECT_EQ(file.find('<'), std::string::npos);
    EXPECT_NE(file.find("] Configuration loaded\n"), std::string::npos);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(JournalStreamMirror, AJournalThatHasGoneOrIsFullNeverHoldsUpTheService)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    JournalStreamMirror mirror(ends[0]);
    // Nobody reads: once the socket's buffer is full, lines are dropped instead of waited on.
    const std::string line(4000, 'x');
    // With prefix and line feed each line is 4004 bytes, so the loop offers about 8 MB to a socket
    // nobody reads. A blocking send would hang here.
    for (int i = 0; i < 2000; ++i) {
        mirror.mirror(line);
    }
    // The journal has gone: no SIGPIPE ends the process.
    ::close(ends[1]);
    mirror.mirror("ERROR: nobody listens");
    ::close(ends[0]);
    // A descriptor of -1 stands for having no stream, and mirroring to it must simply return.
    JournalStreamMirror closed(-1);
    closed.mirror("ERROR: no stream at all");
    // There is nothing to compare: getting this far without a hang, a signal or an exception is
    // the result.
    SUCCEED();
}

} // namespace
