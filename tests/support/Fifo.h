#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

namespace BrevantTest {

// A real named pipe at a path where Quorel expects a plain file. Code that opens it as a
// file blocks in open (or in read) until the other end appears; unblock() plays that other
// end for a moment, so that a test that caught such a hang can still end.
class Fifo {
public:
    // Creates the FIFO (0600); parent folders are created first.
    explicit Fifo(std::filesystem::path path);
    ~Fifo();
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Opens both ends without blocking, which releases a blocked open or read. The reading
    // end stays open until the object goes, so that a released writer is not killed by
    // SIGPIPE.
    void unblock() const;

    // Runs `call` on a thread of its own and waits for it at most `limit`. When it has not
    // returned by then, the FIFO is unblocked (so the thread can end) and false is returned.
    template <typename Call>
    bool returnsWithin(Call call, std::chrono::seconds limit = std::chrono::seconds(10)) const
    {
        auto done = std::async(std::launch::async, std::move(call));
        if (done.wait_for(limit) == std::future_status::ready) {
            return true;
        }
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            unblock();
        }
        return false;
    }

private:
    std::filesystem::path path_;
    mutable int reader_ = -1;
};

} // namespace BrevantTest
