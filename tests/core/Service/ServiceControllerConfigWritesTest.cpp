// When the controller writes config.json: only when its bytes change, and on a start only
// after socat has been launched. Every replacement of the file is seen through inotify, so
// a write of unchanged bytes counts as much as a changed one.

#include "ControllerHarness.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace BrevantCore;
using namespace BrevantTest;

namespace {

// Counts how often config.json was put in place (written, or renamed over) in its folder.
class FileReplacements {
public:
    explicit FileReplacements(const std::filesystem::path& file)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(file.filename().string())
    {
        ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileReplacements() { ::close(fd_); }
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // Replacements since the last call.
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name) {
                    ++count;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int fd_;
    std::string name_;
};

class ServiceControllerConfigWritesTest : public testing::Test, protected ControllerHarness {
protected:
    void SetUp() override
    {
        loadWith(config());
        resolver->answer("192.0.2.10", 3260);
        watch = std::make_unique<FileReplacements>(configFile);
    }
    // Made once the folder exists.
    std::unique_ptr<FileReplacements> watch;
};

TEST_F(ServiceControllerConfigWritesTest, ChecksThatFindTheSameTargetWriteNothing)
{
    ASSERT_EQ(controller->start().status, ServiceStatus::running);
    EXPECT_EQ(watch->take(), 0) << "the start found the cached target";
    controller->healthCheck();
    controller->checkNow();
    controller->healthCheck();
    EXPECT_EQ(watch->take(), 0);

    resolver->answer("192.0.2.20", 3261);
    EXPECT_EQ(controller->healthCheck().currentTarget, TargetEndpoint("192.0.2.20", 3261));
    EXPECT_EQ(watch->take(), 1) << "the check stores the moved target; the restart finds it stored";
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.20", 3261));
}

TEST_F(ServiceControllerConfigWritesTest, ASaveThatRestartsSocatWritesOnce)
{
    ASSERT_EQ(controller->start().status, ServiceStatus::running);
    watch->take();
    auto edited = controller->load().config;
    edited.listenPort = 18090;
    const auto snapshot = controller->saveConfig(edited);
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(launcher->commands.size(), 2u);
    EXPECT_EQ(watch->take(), 1);

    // Saving the same settings again changes no byte of the file.
    controller->saveConfig(snapshot.config);
    EXPECT_EQ(watch->take(), 0);
}

TEST_F(ServiceControllerConfigWritesTest, AStartLaunchesSocatBeforeStoringANewTarget)
{
    controller->checkNow(); // takes the cached target's answer
    resolver->answer("192.0.2.30", 3262);
    std::string fileAtLaunch;
    launcher->onLaunch = [&] { fileAtLaunch = fileText(configFile); };
    ASSERT_EQ(controller->start().status, ServiceStatus::running);
    ASSERT_EQ(launcher->commands.size(), 1u);
    EXPECT_EQ(launcher->commands[0].arguments().back().rfind("TCP:192.0.2.30:3262,", 0), 0u);
    EXPECT_NE(fileAtLaunch.find("192.0.2.10"), std::string::npos);
    EXPECT_EQ(fileAtLaunch.find("192.0.2.30"), std::string::npos);
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.30", 3262));
}

} // namespace
