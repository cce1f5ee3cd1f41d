/*
 * Makes a named pipe on disk and can briefly play its other end, so that a caller stuck in open or
 * read moves on.
 */
#include "support/Fifo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace BrevantTest {

Fifo::Fifo(std::filesystem::path path) : path_(std::move(path))
{
    std::filesystem::create_directories(path_.parent_path());
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path_.string());
    }
}

Fifo::~Fifo()
{
    if (reader_ >= 0) {
        ::close(reader_);
    }
}

void Fifo::unblock() const
{
    // The reader first: a non-blocking writer can only open once a reader exists.
    if (reader_ < 0) {
        reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Closing this writer gives a blocked read its end of file, provided no other writer has the
    // pipe open.
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        ::close(writer);
    }
}

} // namespace BrevantTest
