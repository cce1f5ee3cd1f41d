#pragma once

#include <cstdint>
#include <string>

namespace BrevantCore {

// Answers whether something accepts TCP connections on a host and port right now.
class PortChecking {
public:
    virtual ~PortChecking() = default;
    virtual bool isListening(const std::string& host, std::int64_t port) = 0;
};

} // namespace BrevantCore
