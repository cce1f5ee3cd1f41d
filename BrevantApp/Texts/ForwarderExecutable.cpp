/*
 * Classifies a socat path by looking at the file system once, then words the stored result without
 * looking again.
 */
#include "BrevantApp/Texts/ForwarderExecutable.h"

#include <system_error>
#include <unistd.h>

namespace BrevantApp {

namespace fs = std::filesystem;

ForwarderExecutable ForwarderExecutable::check(const fs::path& executable, const fs::path& bundled)
{
    std::error_code error;
    // The error_code overloads do not throw; a path that cannot be examined yields false and
    // counts as missing.
    if (executable.empty() || !fs::exists(executable, error)) {
        return {State::missing, executable};
    }
    if (!fs::is_regular_file(executable, error) || ::access(executable.c_str(), X_OK) != 0) {
        return {State::notExecutable, executable};
    }
    // Compares file identity rather than spelling, so a symlink to the bundled copy counts as
    // bundled. A failed comparison gives system.
    const bool isBundled = !bundled.empty() && fs::equivalent(executable, bundled, error);
    return {isBundled ? State::bundled : State::system, executable};
}

QString ForwarderExecutable::text() const
{
    const QString path = QString::fromStdString(path_.string());
    switch (state_) {
    case State::bundled:
        return tr("已内置");
    case State::system:
        return tr("系统 socat：%1").arg(path);
    case State::notExecutable:
        return tr("socat 无法执行：%1").arg(path);
    case State::missing:
        break;
    }
    return tr("未找到 socat，请安装 socat 软件包");
}

} // namespace BrevantApp
