#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace BrevantApp {

// Reads the small files the single instance keeps next to its lock (the socket record, the
// lock itself) without ever waiting: whatever sits at the path (a FIFO that would block an
// open or a read for good, a device, a link, another user's file) is not read, and a file
// is read no further than maxBytes.
class OwnRegularFile {
public:
    // The file's first maxBytes, or nothing when the path is not a regular file of this
    // user (a link is not followed) or cannot be read.
    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes);
};

} // namespace BrevantApp
