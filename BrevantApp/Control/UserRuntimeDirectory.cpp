#include "BrevantApp/Control/UserRuntimeDirectory.h"

#include <QDir>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace BrevantApp {

bool UserRuntimeDirectory::isPrivateFolder(const QString& path, bool followLinks)
{
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    const int result = followLinks ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    return result == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString UserRuntimeDirectory::fallbackPath()
{
    const QString path = QDir::tempPath() + QStringLiteral("/quorel-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return {};
    }
    // Never a link: in /tmp another user could have made the name point anywhere.
    if (!isPrivateFolder(path, false)) {
        return {};
    }
    // Ours, so the lock and the socket inside stay ours too; close any read access.
    ::chmod(native.constData(), S_IRWXU);
    return path;
}

QString UserRuntimeDirectory::path()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime, true)) {
        return QDir(runtime).absolutePath();
    }
    return fallbackPath();
}

} // namespace BrevantApp
