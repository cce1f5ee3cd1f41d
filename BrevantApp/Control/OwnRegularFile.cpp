/*
 * Opens the path first and judges the opened descriptor afterwards, so the file that passed the
 * checks is the very one that is read, even if the path is replaced meanwhile.
 */
#include "BrevantApp/Control/OwnRegularFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrevantApp {

std::optional<QByteArray> OwnRegularFile::read(const QString& path, qint64 maxBytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    qint64 total = 0;
    // One read may bring fewer bytes than asked for: with 4096 allowed and 60 in the file, the
    // second read returns 0 and ends the loop.
    while (total < maxBytes) {
        const ssize_t count = ::read(fd, bytes.data() + total, std::size_t(maxBytes - total));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        total += count;
    }
    ::close(fd);
    bytes.truncate(total);
    return bytes;
}

} // namespace BrevantApp
