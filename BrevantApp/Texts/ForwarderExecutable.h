#pragma once

#include <QCoreApplication>
#include <QString>
#include <filesystem>

namespace BrevantApp {

// Which socat the forwarder runs, as the status page shows it: the one shipped with Quorel,
// the system's (with its path), or none at all. Looked at afresh with every check(), so
// that a socat removed or installed while Quorel runs shows at the next start.
class ForwarderExecutable {
    Q_DECLARE_TR_FUNCTIONS(BrevantApp::ForwarderExecutable)

public:
    enum class State { bundled, system, notExecutable, missing };

    // executable: the socat the forwarder manager launches; bundled: where Quorel's own
    // copy would be.
    static ForwarderExecutable check(const std::filesystem::path& executable,
                                     const std::filesystem::path& bundled);

    State state() const { return state_; }
    const std::filesystem::path& path() const { return path_; }
    // "已内置", "系统 socat：/usr/bin/socat", "socat 无法执行：/usr/bin/socat" or
    // "未找到 socat，请安装 socat 软件包".
    QString text() const;

    bool operator==(const ForwarderExecutable& other) const = default;

private:
    ForwarderExecutable(State state, std::filesystem::path path) : state_(state), path_(std::move(path)) {}

    State state_;
    std::filesystem::path path_;
};

} // namespace BrevantApp
